#include "platform/tool_output.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

void PrepareToolOutput() {
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

int FinishToolOutput(std::string_view tool, int code, int failureCode) {
    errno = 0;
    std::cout.flush();
    const bool cppFailed = !std::cout;
    const int cppError = errno;
    errno = 0;
    const bool flushFailed = std::fflush(stdout) != 0;
    const int flushError = errno;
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
