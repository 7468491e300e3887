// The desktop program: `vexo-desktop [DESIGN ...]`, started by
// `vexo -desktop [DESIGN ...]` (vexo_main.cpp) with the designs named. It is
// a program of its own so that the converter never loads the toolkit.
#include <string>
#include <vector>

#include "platform/tool_output.h"
#include "shell/wx/desktop.h"

int main(int argc, char** argv) {
    // As the converter's: a reader that goes away gives failed writes.
    PrepareToolOutput();
    return RunDesktop(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0)));
}
