/*
 * Gives command-line tools a common frame for running, reporting and checking their output.
 * RunTool turns an escaped exception into a line on standard error, then passes the exit code to
 * FinishToolOutput, which can still replace it when standard output failed. FdOutputBuffer is a
 * separate way out, for streams on a file descriptor; it keeps the first error number, and
 * StreamWriteError fetches it from the stream.
 */
#include "platform/tool_output.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <iostream>
#include <string>

#include "platform/file_io.h"

void PrepareToolOutput() {
    // With the signals ignored, the write itself fails, with EPIPE or EFBIG in errno.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

int FinishToolOutput(std::string_view tool, int code, int failureCode) {
    // Cleared so that a number left by an earlier call is not reported as the reason; if it stays
    // 0, the general wording below is used.
    errno = 0;
    // The C++ stream goes first because it may pass its text on to the buffer of stdout, which the
    // second flush then empties.
    std::cout.flush();
    const bool cppFailed = !std::cout;
    const int cppError = errno;
    errno = 0;
    const bool flushFailed = std::fflush(stdout) != 0;
    const int flushError = errno;
    // ferror also catches a write that failed earlier, even when this last flush succeeds.
    if (!cppFailed && !flushFailed && !std::ferror(stdout)) return code;
    if (code != failureCode) {
        const int error = flushFailed ? flushError : cppError;
        const std::string reason = error != 0 ? std::strerror(error) : "a write failed";
        std::fprintf(stderr, "%.*s: cannot write standard output: %s\n", static_cast<int>(tool.size()), tool.data(),
                     reason.c_str());
        std::fflush(stderr);
    }
    return failureCode;
}

int RunTool(std::string_view tool, int failureCode, int outputFailureCode, const std::function<int()>& body) {
    // Holds the failure code from the start, so the handlers need only print.
    int code = failureCode;
    try {
        code = body();
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%.*s: not enough memory\n", static_cast<int>(tool.size()), tool.data());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(tool.size()), tool.data(), e.what());
    } catch (...) {
        std::fprintf(stderr, "%.*s: an unknown failure\n", static_cast<int>(tool.size()), tool.data());
    }
    std::fflush(stderr);
    return FinishToolOutput(tool, code, outputFailureCode);
}

bool AnswerHelp(int argc, char** argv, std::string_view usage) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fwrite(usage.data(), 1, usage.size(), stdout);
            return true;
        }
    }
    return false;
}

bool ReadToolInput(std::string_view tool, const std::string& path, uint64_t maxSize, std::vector<uint8_t>& bytes) {
    std::string reason;
    if (ReadFileBytes(path, maxSize, bytes, reason)) return true;
    std::fprintf(stderr, "%.*s: cannot read %s: %s\n", static_cast<int>(tool.size()), tool.data(), path.c_str(),
                 reason.c_str());
    return false;
}

MessageAnswer ToolUiService::MessageBox(const std::string& text, MessageStyle, MessageAnswer defaultAnswer) {
    // Line breaks at the end go first, or they would turn into spaces: "a\nb\n" prints as "a b".
    std::string line = text;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    std::fprintf(stderr, "%s: %s\n", tool_.c_str(), line.c_str());
    std::fflush(stderr);
    shown_ = true;
    return defaultAnswer;
}

void RaiseTestFault(std::string_view point) {
    const char* named = std::getenv("VEXO_TEST_FAULT");
    if (named && point == named) throw std::runtime_error("test fault at " + std::string(point));
}

FdOutputBuffer::FdOutputBuffer(int fd) : fd_(fd), buffer_(64 * 1024) {
    setp(buffer_.data(), buffer_.data() + buffer_.size());
}

// The last bytes are written here, but a failure can no longer be asked for; flush and check
// Error() before this. The descriptor is left open.
FdOutputBuffer::~FdOutputBuffer() { Drain(); }

bool FdOutputBuffer::Drain() {
    const char* data = pbase();
    size_t size = static_cast<size_t>(pptr() - pbase());
    // The buffer is marked empty before writing, so after a failure the unsent bytes are dropped
    // and not tried again.
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    while (error_ == 0 && size > 0) {
        const ssize_t n = ::write(fd_, data, size);
        if (n <= 0) {
            // A result of 0 is made an error, since the loop would otherwise repeat without
            // progress. EINTR sets no error, and the same bytes are tried again.
            if (n == 0) error_ = EIO;
            else if (errno != EINTR) error_ = errno;
            continue;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return error_ == 0;
}

FdOutputBuffer::int_type FdOutputBuffer::overflow(int_type c) {
    if (!Drain()) return traits_type::eof();
    // An end-of-file argument asks for a flush without a character; the answer must differ from
    // eof, which would mean failure.
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
}

int FdOutputBuffer::sync() { return Drain() ? 0 : -1; }

int StreamWriteError(const std::ostream& out) {
    const auto* buffer = dynamic_cast<const FdOutputBuffer*>(out.rdbuf());
    return buffer ? buffer->Error() : 0;
}
