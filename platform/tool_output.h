// What every command-line program of the project does about its standard
// output: a lost reader or a size limit gives a failed write that is
// reported, and the output is checked before the program ends.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services.h"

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

// The whole of a tool's main after PrepareToolOutput: runs `body` and ends
// as FinishToolOutput does with its answer and `outputFailureCode`. An
// exception that escapes the body (a part that fails to draw, memory that
// runs out) ends the tool with `failureCode` and one line "TOOL: REASON"
// on standard error; the body's writers have been unwound by then, so an
// unfinished output file leaves no temporary file behind.
int RunTool(std::string_view tool, int failureCode, int outputFailureCode, const std::function<int()>& body);

// True when the command line asks for the tool's usage ("--help" or "-h"
// anywhere in it): `usage` (one or more lines, ending with a line break)
// has then gone to standard output and the tool ends with 0.
bool AnswerHelp(int argc, char** argv, std::string_view usage);

// Reads a tool's input file whole, as ReadFileBytes does: only a regular
// file, within `maxSize` bytes, never waiting on a pipe or a device. On
// failure one line "TOOL: cannot read PATH: REASON" goes to standard error.
bool ReadToolInput(std::string_view tool, const std::string& path, uint64_t maxSize, std::vector<uint8_t>& bytes);

// The messages a document shows while a tool works: each one line (its
// line breaks become spaces) on standard error in the tool's name; the
// default answer is taken. `Shown` tells whether any was, so that the tool
// does not say the same failure twice.
class ToolUiService : public UiService {
public:
    explicit ToolUiService(std::string_view tool) : tool_(tool) {}
    MessageAnswer MessageBox(const std::string& text, MessageStyle style, MessageAnswer defaultAnswer) override;
    bool Shown() const { return shown_; }

private:
    std::string tool_;
    bool shown_ = false;
};

// A fault for the tests of the tools' failure paths: raises
// std::runtime_error("test fault at POINT") when the environment variable
// VEXO_TEST_FAULT names `point`; nothing otherwise.
void RaiseTestFault(std::string_view point);

// A stream buffer that writes to a file descriptor and keeps the system's
// error number of the first write that failed, which a C++ stream does not
// tell. After a failure it takes nothing more.
class FdOutputBuffer : public std::streambuf {
public:
    explicit FdOutputBuffer(int fd);
    ~FdOutputBuffer() override;
    FdOutputBuffer(const FdOutputBuffer&) = delete;
    FdOutputBuffer& operator=(const FdOutputBuffer&) = delete;

    // The system's error number of the first failed write; 0 when none.
    int Error() const { return error_; }

protected:
    int_type overflow(int_type c) override;
    int sync() override;

private:
    bool Drain();

    int fd_;
    std::vector<char> buffer_;
    int error_ = 0;
};

// The system's error number of the first failed write of `out`, where its
// buffer is an `FdOutputBuffer`; otherwise 0.
int StreamWriteError(const std::ostream& out);
