// Writes the terminal marks of the program's pictures as a C++ source: the
// table core/part_pictures.h declares, so that loading a design places its
// terminals without decoding any picture. The build runs it.
//
//   markgen PICTURES_DIR OUT.cpp
//
// Every set of the folder's manifest whose upright picture loads gets an
// entry with its file's size and modification time; a set whose picture
// does not load is left out (the program then tries the picture itself).
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "graphics/visual/picture_library.h"
#include "graphics/visual/visual.h"
#include "platform/file_io.h"
#include "platform/tool_output.h"

namespace {

struct Entry {
    CVisualDescription set;
    struct stat info;
    std::vector<CVisual::Mark> marks;
};

// A C string literal of a file name.
std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

int Run(int argc, char** argv) {
    constexpr const char* kUsage = "usage: markgen PICTURES_DIR OUT.cpp\n";
    if (AnswerHelp(argc, argv, kUsage)) return 0;
    if (argc != 3) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string directory = argv[1];
    const std::string manifest = directory + "/manifest.txt";
    std::vector<uint8_t> bytes;
    std::string error;
    if (!ReadFileBytes(manifest, uint64_t{1} << 20, bytes, error)) {
        std::fprintf(stderr, "markgen: %s\n", error.c_str());
        return 1;
    }
    std::vector<CVisualDescription> sets;
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!ParsePictureManifest(text, directory, manifest, &sets, &error)) {
        std::fprintf(stderr, "markgen: %s\n", error.c_str());
        return 1;
    }
    std::vector<Entry> entries;
    for (const CVisualDescription& set : sets) {
        Entry e{set, {}, {}};
        const std::string path = directory + "/" + set.file;
        if (set.file.empty() || ::stat(path.c_str(), &e.info) != 0) continue;
        CVisual visual(set);
        if (!visual.LoadBitmaps()) continue;
        e.marks = visual.FindMarks();
        entries.push_back(std::move(e));
    }
    auto key = [](const Entry& e) {
        return std::tie(e.set.file, e.set.frameWidth, e.set.frameHeight, e.set.markInset);
    };
    std::stable_sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) { return key(a) < key(b); });

    std::ostringstream out;
    out << "// Written by markgen from the pictures of " << directory << ".\n"
        << "#include \"core/part_pictures.h\"\n\nnamespace {\n\nconstexpr CVisual::Mark kMarks[] = {";
    size_t count = 0;
    for (const Entry& e : entries)
        for (const CVisual::Mark& m : e.marks)
            out << (count++ % 8 == 0 ? "\n    " : " ") << "{" << m.side << ", " << m.x << ", " << m.y << "},";
    if (count == 0) out << "{0, 0, 0}";
    out << "\n};\n\nconstexpr PictureMarksEntry kEntries[] = {\n";
    size_t first = 0;
    for (const Entry& e : entries) {
        out << "    {" << Quoted(e.set.file) << ", " << e.set.frameWidth << ", " << e.set.frameHeight << ", "
            << e.set.markInset << ", " << static_cast<long long>(e.info.st_size) << ", "
            << static_cast<long long>(e.info.st_mtim.tv_sec) << ", " << static_cast<long long>(e.info.st_mtim.tv_nsec)
            << ", " << first << ", " << e.marks.size() << "},\n";
        first += e.marks.size();
    }
    if (entries.empty()) out << "    {\"\", 0, 0, 0, -1, 0, 0, 0, 0},\n";
    out << "};\n\n}  // namespace\n\nconst PictureMarksTable kProgramPictureMarks = {" << Quoted(directory)
        << ", kEntries, " << entries.size() << ", kMarks};\n";
    if (!WriteFileReplacing(argv[2], out.str(), error)) {
        std::fprintf(stderr, "markgen: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    PrepareToolOutput();
    return RunTool("markgen", 1, 1, [&] { return Run(argc, argv); });
}
