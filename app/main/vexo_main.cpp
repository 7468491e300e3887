// The program's entry point. With a design file on the command line the
// program converts it: the design's XML document goes to standard output,
// every message to standard error, and the exit code tells the result (see
// app/vexo_app.h). No window system is started on that road.
#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "app/vexo_app.h"

int main(int argc, char** argv) {
    // A reader that goes away must give a failed write (exit code 3), not
    // end the process silently.
    std::signal(SIGPIPE, SIG_IGN);
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
    // The desktop start comes with the shell; until then every start takes
    // the conversion road (without an argument it ends with exit code 2).
    int code = RunVexo(args, std::cout, std::cerr);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        if (code != kExitOutputFailed) std::fputs("vexo: writing the document to standard output failed\n", stderr);
        code = kExitOutputFailed;
    }
    return code;
}
