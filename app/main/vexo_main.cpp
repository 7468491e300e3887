// The program's entry point. With a design file on the command line the
// program converts it: the design's XML document goes to standard output,
// every message to standard error, and the exit code tells the result (see
// shell/vexo_app.h). No window system is started on that road. Started as
// `vexo -desktop [DESIGN ...]` it is the desktop program.
#include <iostream>
#include <string>
#include <vector>

#include "shell/vexo_app.h"
#include "platform/tool_output.h"
#include "shell/wx/desktop.h"

int main(int argc, char** argv) {
    // A reader that goes away must give a failed write (exit code 3), not
    // end the process silently.
    PrepareToolOutput();
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
    // Exactly "-desktop" first starts the desktop with the designs named
    // after it; every other start converts and never starts the toolkit.
    if (!args.empty() && args[0] == "-desktop") return RunDesktop(std::vector<std::string>(args.begin() + 1, args.end()));
    return FinishToolOutput("vexo", RunVexo(args, std::cout, std::cerr), kExitOutputFailed);
}
