// swfgen: writes the project's test movies as SWF files.
//
//   swfgen --list              names of the movies, one a line
//   swfgen DIR [NAME...]       writes DIR/NAME.swf for the named movies (all
//                              when none are named)
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "platform/tool_output.h"
#include "support/swf/test_movies.h"

namespace {

constexpr const char* kUsage = "usage: swfgen --list | swfgen DIR [NAME...]\n";

int Usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

}  // namespace

int Run(int argc, char** argv) {
    if (AnswerHelp(argc, argv, kUsage)) return 0;
    if (argc < 2) return Usage();
    const std::string first = argv[1];
    if (first == "--list") {
        for (const std::string& name : swf::gen::TestMovieNames()) std::printf("%s\n", name.c_str());
        return 0;
    }
    if (first.empty() || first[0] == '-') return Usage();
    std::vector<std::string> names(argv + 2, argv + argc);
    if (names.empty()) names = swf::gen::TestMovieNames();
    for (const std::string& name : names) {
        try {
            const swf::gen::Movie movie = swf::gen::MakeTestMovie(name);
            const std::string path = first + "/" + name + ".swf";
            std::string error;
            if (!WriteFileReplacing(path, movie.bytes, error)) {
                std::fprintf(stderr, "swfgen: %s\n", error.c_str());
                return 1;
            }
        } catch (const std::exception& e) {
            std::fprintf(stderr, "swfgen: %s\n", e.what());
            return 1;
        }
    }
    return 0;
}

int main(int argc, char** argv) {
    PrepareToolOutput();
    return RunTool("swfgen", 1, 1, [&] { return Run(argc, argv); });
}
