// What every command-line program of the project does about its standard
// output: a lost reader or a size limit gives a failed write that is
// reported, and the output is checked before the program ends.
#pragma once

#include <string_view>

// Called first thing in main: a reader that goes away (SIGPIPE) and a file
// size limit (SIGXFSZ) make writes fail with an error instead of ending the
// process without a word.
void PrepareToolOutput();

// Called at the end of main with the tool's exit code: flushes standard
// output (both the C and the C++ stream) and checks it. When everything
// went out, answers `code`. Otherwise answers `failureCode`, the tool's
// write-failure exit code, and writes one line "TOOL: cannot write
// standard output: REASON" to standard error, unless the tool already ends
// with `failureCode` and has said why.
int FinishToolOutput(std::string_view tool, int code, int failureCode);
