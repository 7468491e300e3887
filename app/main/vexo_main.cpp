// The program's entry point. With a design file on the command line the
// program converts it: the design's XML document goes to standard output,
// every message to standard error, and the exit code tells the result (see
// shell/vexo_app.h). No window system is started on that road, and this
// program does not even load the toolkit's libraries: started as
// `vexo -desktop [DESIGN ...]` it hands the process over to the desktop
// program beside it (vexo_desktop_main.cpp), which carries the toolkit.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <ostream>
#include <string>
#include <vector>

#include "app/app_services.h"
#include "platform/tool_output.h"
#include "shell/vexo_app.h"

namespace {

// The desktop program, in the converter's own folder.
constexpr const char* kDesktopProgramName = "vexo-desktop";

// Replaces this process by the desktop program with the designs named, so
// that it keeps the process id, the standard streams and the exit code a
// caller waits for. Answers only when the program cannot be started.
int StartDesktopProgram(const std::vector<std::string>& designs) {
    const std::string program = GetProgramDirectory() + kDesktopProgramName;
    std::vector<std::string> all{program};
    all.insert(all.end(), designs.begin(), designs.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    const int why = errno;
    std::fprintf(stderr, "vexo: cannot start the desktop program %s: %s\n", program.c_str(), std::strerror(why));
    // As when the desktop finds no display.
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    // A reader that goes away must give a failed write (exit code 3), not
    // end the process silently.
    PrepareToolOutput();
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
    // Exactly "-desktop" first starts the desktop with the designs named
    // after it; every other start converts and never starts the toolkit.
    if (!args.empty() && args[0] == "-desktop") return StartDesktopProgram(std::vector<std::string>(args.begin() + 1, args.end()));
    // The document goes out through a buffer that keeps why a write
    // failed, so that the message can say it.
    FdOutputBuffer document(STDOUT_FILENO);
    std::ostream out(&document);
    return FinishToolOutput("vexo", RunVexo(args, out, std::cerr), kExitOutputFailed);
}
