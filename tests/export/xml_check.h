// Checks of exported documents with xmllint, shared by the export and
// application tests: well-formedness, then the project's grammar of the
// XML document form (export/vexo-document.rng).
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>

#include "support/core/file_text.h"

namespace xmlcheck {

inline std::string GrammarPath() { return std::string(VEXO_SOURCE_DIR) + "/export/vexo-document.rng"; }

// Runs a shell command; answers its exit status and its output (standard
// error included).
inline int RunCapture(const std::string& command, std::string& output) {
    CommandOutput run = RunShellCommand(command + " 2>&1");
    output = std::move(run.out);
    return run.code;
}

// Empty when the document is well-formed and valid against the grammar;
// otherwise what xmllint said.
inline std::string Validate(const std::string& xml) {
    char path[] = "/tmp/vexo-xml-XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd < 0) return "cannot create a temporary file";
    ::close(fd);
    {
        std::ofstream out(path, std::ios::binary);
        out << xml;
    }
    std::string output;
    std::string problems;
    if (RunCapture(std::string("xmllint --noout ") + path, output) != 0) problems += "not well-formed:\n" + output;
    else if (RunCapture("xmllint --noout --relaxng " + GrammarPath() + " " + path, output) != 0)
        problems += "not valid:\n" + output;
    ::unlink(path);
    return problems;
}

}  // namespace xmlcheck
