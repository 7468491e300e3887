// Every tool run as a process against every kind of output: a regular file
// is replaced whole, a folder or a missing folder is refused with one line,
// a named pipe and /dev/null are written through, /dev/full and a write
// that fails half-way (a file size limit in the child) give a non-zero exit
// and leave the old file byte for byte. And every tool that prints fails
// with one line when its standard output is /dev/full. Every tool that
// reads refuses at once, in one line naming the file and the reason, what
// is no regular file or no file at all; every tool answers --help.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "graphics/bitmap.h"
#include "support/core/file_text.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(int fd) {
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) text.append(buffer, static_cast<size_t>(n));
        else if (n == 0 || errno != EINTR) break;
    }
    return text;
}

// The lines a tool writes in its own name ("TOOL: ..."); the sanitizers'
// and the movie engine's notes are not the tool's message.
int CountLines(const std::string& text, const std::string& tool) {
    int n = 0;
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(text.find('\n', at), text.size());
        if (text.compare(at, tool.size() + 2, tool + ": ") == 0) ++n;
        at = end + 1;
    }
    return n;
}

struct ToolRun {
    int code = -1;  // -1 when the tool did not exit normally
    std::string err;
};

// Runs a tool with standard output on what `openStdout` answers in the
// child and, when `sizeLimit` is given, a file size limit in the child as
// a full disk would give. Standard error is read through a pipe, which no
// size limit reaches.
ToolRun RunToolWith(const std::string& tool, const std::vector<std::string>& args,
                    const std::function<int()>& openStdout, rlim_t sizeLimit = RLIM_INFINITY) {
    int errPipe[2];
    if (::pipe(errPipe) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(errPipe[0]);
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = openStdout();
        if (in < 0 || out < 0) ::_exit(121);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(errPipe[1], 2);
        // A guard only: a tool that waits for ever (on a pipe with no
        // writer) is ended, and the test fails on its exit rather than
        // hanging.
        ::alarm(900);
        if (sizeLimit != RLIM_INFINITY) {
            const rlimit limit{sizeLimit, sizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        std::vector<std::string> all{tool};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(122);
    }
    ::close(errPipe[1]);
    ToolRun run;
    run.err = ReadAll(errPipe[0]);
    ::close(errPipe[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Standard output on `stdoutPath`: a file, /dev/full, /dev/null.
ToolRun RunTool(const std::string& tool, const std::vector<std::string>& args, const std::string& stdoutPath,
                rlim_t sizeLimit = RLIM_INFINITY) {
    return RunToolWith(
        tool, args, [&] { return ::open(stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644); }, sizeLimit);
}

// Standard output on a pipe whose reader has gone before the tool starts.
ToolRun RunToolIntoAClosedPipe(const std::string& tool, const std::vector<std::string>& args) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    ::close(fds[0]);
    ToolRun run = RunToolWith(tool, args, [&] { return fds[1]; });
    ::close(fds[1]);
    return run;
}

std::string Tool(const std::string& name) {
    return name == "vexo" ? std::string(VEXO_BINARY_DIR) + "/vexo" : std::string(VEXO_TOOLS_DIR) + "/" + name;
}

// The lines of standard error that are messages, not the sanitizers'
// report of the leaks it was told to pass over.
std::vector<std::string> MessageLines(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(text.find('\n', at), text.size());
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        if (line.empty() || line[0] == '-' || line[0] == ' ' || line.rfind("Suppressions used:", 0) == 0) continue;
        lines.push_back(line);
    }
    return lines;
}
std::string Example(const std::string& name) { return std::string(VEXO_SOURCE_DIR) + "/examples/" + name; }

bool IsPng(const std::string& b) {
    return b.size() > 20 && b.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0 && b.compare(b.size() - 8, 4, "IEND") == 0;
}
bool IsPdf(const std::string& b) {
    return b.size() > 20 && b.compare(0, 5, "%PDF-") == 0 && b.find("%%EOF", b.size() - 16) != std::string::npos;
}
bool IsNetlist(const std::string& b) { return b.size() > 4 && b.compare(b.size() - 4, 4, ".END") == 0; }

// One tool that writes a file: how it is called for an output path, and
// what a whole output looks like.
struct FileTool {
    std::string name;
    std::function<std::vector<std::string>(const std::string&)> args;
    std::function<bool(const std::string&)> whole;
};

class ToolOutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "vexo-tools-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        fs::create_directory(dir_ / "out");
        // The movie comes from the project's own movie writer.
        const ToolRun movies = RunTool(Tool("swfgen"), {dir_.string(), "moving_square"}, "/dev/null");
        ASSERT_EQ(movies.code, 0) << movies.err;
        movie_ = (dir_ / "moving_square.swf").string();
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::vector<FileTool> FileTools() const {
        const std::string design = Example("voltage-divider.wzn");
        const std::string movie = movie_;
        return {
            {"vexo-render", [=](const std::string& o) { return std::vector<std::string>{design, o}; }, IsPng},
            {"vexo-spice", [=](const std::string& o) { return std::vector<std::string>{design, o}; }, IsNetlist},
            {"vexo-print", [=](const std::string& o) { return std::vector<std::string>{design, o}; }, IsPdf},
            {"swf-render", [=](const std::string& o) { return std::vector<std::string>{movie, "1", o}; }, IsPng},
        };
    }
    // The names in the output folder, temporary files included.
    std::vector<std::string> Listing() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_ / "out")) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string Stdout() const { return (dir_ / "stdout.txt").string(); }

    fs::path dir_;
    std::string movie_;
};

TEST_F(ToolOutputTest, EveryToolWritesEveryKindOfOutputWholeOrFailsWithOneLine) {
    for (const FileTool& tool : FileTools()) {
        SCOPED_TRACE(tool.name);
        fs::remove_all(dir_ / "out");
        fs::create_directory(dir_ / "out");
        const std::string target = (dir_ / "out" / "result").string();
        const std::string old = "the last good output\n";

        // A regular file is replaced whole and keeps its permissions.
        { std::ofstream(target, std::ios::binary) << old; }
        ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
        ToolRun r = RunTool(Tool(tool.name), tool.args(target), Stdout());
        EXPECT_EQ(r.code, 0) << r.err;
        const std::string whole = ReadFileText(target);
        EXPECT_TRUE(tool.whole(whole)) << whole.size() << " bytes";
        struct stat st {};
        ASSERT_EQ(::stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u);

        // A write that fails half-way (a small file size limit) leaves the
        // old file byte for byte and no temporary file.
        { std::ofstream(target, std::ios::binary) << old; }
        const std::vector<std::string> before = Listing();
        r = RunTool(Tool(tool.name), tool.args(target), Stdout(), 64);
        EXPECT_NE(r.code, 0);
        EXPECT_EQ(CountLines(r.err, tool.name), 1) << r.err;
        EXPECT_NE(r.err.find("File too large"), std::string::npos) << r.err;
        EXPECT_EQ(ReadFileText(target), old);
        EXPECT_EQ(Listing(), before);

        // A missing folder and a folder are refused with one line.
        for (const fs::path& bad : {dir_ / "out" / "missing" / "result", dir_ / "out"}) {
            r = RunTool(Tool(tool.name), tool.args(bad.string()), Stdout());
            EXPECT_NE(r.code, 0) << bad;
            EXPECT_EQ(CountLines(r.err, tool.name), 1) << r.err;
            EXPECT_NE(r.err.find(bad.string()), std::string::npos) << r.err;
        }
        EXPECT_EQ(Listing(), before);

        // /dev/full: a non-zero exit and one line naming the reason.
        r = RunTool(Tool(tool.name), tool.args("/dev/full"), Stdout());
        EXPECT_NE(r.code, 0);
        EXPECT_EQ(CountLines(r.err, tool.name), 1) << r.err;
        EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;

        // /dev/null takes the output and stays a device.
        r = RunTool(Tool(tool.name), tool.args("/dev/null"), Stdout());
        EXPECT_EQ(r.code, 0) << r.err;
        ASSERT_EQ(::stat("/dev/null", &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode));

        // A named pipe read by another process gets the whole output and
        // stays a pipe.
        const std::string fifo = (dir_ / "out" / "pipe").string();
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        std::string received;
        std::thread reader([&] {
            const int fd = ::open(fifo.c_str(), O_RDONLY);
            if (fd < 0) return;
            received = ReadAll(fd);
            ::close(fd);
        });
        r = RunTool(Tool(tool.name), tool.args(fifo), Stdout());
        // A tool that never opened the pipe would leave the reader waiting.
        const int unblock = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (unblock >= 0) ::close(unblock);
        reader.join();
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_TRUE(tool.whole(received)) << received.size() << " bytes";
        ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
    }
}

TEST_F(ToolOutputTest, ANetlistWhoseLibraryCannotBeWrittenFailsTheRun) {
    // A size limit that takes the netlist but not the model library.
    const std::string target = (dir_ / "out" / "a.cir").string();
    const auto library = fs::file_size(std::string(VEXO_SOURCE_DIR) + "/resources/spice/nom.lib");
    ToolRun r = RunTool(Tool("vexo-spice"), {Example("voltage-divider.wzn"), target}, Stdout());
    ASSERT_EQ(r.code, 0) << r.err;
    const auto netlist = fs::file_size(target);
    ASSERT_LT(netlist, library);
    fs::remove(target);
    fs::remove(dir_ / "out" / "nom.lib");
    r = RunTool(Tool("vexo-spice"), {Example("voltage-divider.wzn"), target}, Stdout(),
            static_cast<rlim_t>((netlist + library) / 2));
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(CountLines(r.err, "vexo-spice"), 1) << r.err;
    EXPECT_NE(r.err.find("nom.lib: File too large"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir_ / "out" / "nom.lib"));
}

// Every tool that fails inside (a picture too large for a bitmap, a part
// that raises while the output is open, a fault planted for the tests
// through VEXO_TEST_FAULT) ends with its failure code and exactly one line
// in its own name, and leaves the old output byte for byte with no
// temporary file beside it.
TEST_F(ToolOutputTest, EveryToolThatFailsInsideEndsWithItsCodeOneLineAndNoTemporaryFile) {
    const std::string classroom = (dir_ / "classroom150.wzn").string();
    ToolRun made = RunTool(Tool("designgen"), {"--classroom", "150", classroom}, "/dev/null");
    ASSERT_EQ(made.code, 0) << made.err;
    const std::string design = Example("voltage-divider.wzn");
    const std::string out = (dir_ / "out").string();
    struct Case {
        std::string tool;
        std::vector<std::string> args;
        std::string fault;  // VEXO_TEST_FAULT, or empty
        int code;
        std::string said;  // in the tool's one line
    };
    const std::vector<Case> cases = {
        // A picture too large for one bitmap says how to get it smaller.
        {"vexo-render", {classroom, out + "/result"}, "", 1, "give --scale 0."},
        {"vexo-print", {design, out + "/result"}, "print-page", 1, "test fault at print-page"},
        {"vexo-spice", {design, out + "/result"}, "netlist", 1, "test fault at netlist"},
        {"vexo-bench", {design, "--steps", "2"}, "steps", 1, "test fault at steps"},
        {"designgen", {"--classroom", "4", out + "/result"}, "designgen", 1, "test fault at designgen"},
        // A chain of 2,000 sections in a row reaches beyond a file's
        // coordinates: its save is refused by the part's name and place.
        {"designgen", {"--bench", "rc", "2000", out + "/result"}, "", 1, "lies beyond what a design file holds"},
        {"vexo", {design}, "convert", 2, "test fault at convert"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        fs::remove_all(dir_ / "out");
        fs::create_directory(dir_ / "out");
        const std::string old = "the last good output\n";
        { std::ofstream(out + "/result", std::ios::binary) << old; }
        const std::vector<std::string> before = Listing();
        if (!c.fault.empty()) ::setenv("VEXO_TEST_FAULT", c.fault.c_str(), 1);
        const ToolRun r = RunTool(Tool(c.tool), c.args, Stdout());
        ::unsetenv("VEXO_TEST_FAULT");
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_EQ(CountLines(r.err, c.tool), 1) << r.err;
        EXPECT_NE(r.err.find(c.tool + ": "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("terminate called"), std::string::npos) << r.err;
        EXPECT_EQ(ReadFileText(out + "/result"), old);
        EXPECT_EQ(Listing(), before);
    }
}

// A design larger than a page at the smallest scale prints whole, on pages
// across and down; each page is drawn in bands, as no bitmap holds it.
// Outside readers check it: the pages' ink, laid side by side and one
// under the other, spans the design's whole picture (its size as the
// renderer gives it, at the page's scale of a twip a unit), and the first
// page holds drawing from top to bottom.
TEST_F(ToolOutputTest, ALargeDesignPrintsWholeOnPagesAcrossAndDown) {
    const std::string classroom = (dir_ / "classroom250.wzn").string();
    ToolRun r = RunTool(Tool("designgen"), {"--classroom", "250", classroom}, "/dev/null");
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string pdf = (dir_ / "out" / "classroom.pdf").string();
    r = RunTool(Tool("vexo-print"), {classroom, pdf}, Stdout());
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(MessageLines(r.err), std::vector<std::string>{}) << r.err;
    // 11 desks across and 23 down at the smallest scale: two pages each way.
    EXPECT_EQ(ReadFileText(Stdout()), "4\n");
    ASSERT_TRUE(IsPdf(ReadFileText(pdf)));
    const std::string info = (dir_ / "out" / "info.txt").string();
    ASSERT_EQ(std::system(("pdfinfo " + pdf + " > " + info).c_str()), 0);
    EXPECT_NE(ReadFileText(info).find("Pages:           4\n"), std::string::npos) << ReadFileText(info);

    // The ink's box of each page at 100 dots per inch.
    const auto inkBox = [&](const std::string& png) {
        const std::string box = (dir_ / "out" / "box.txt").string();
        EXPECT_EQ(std::system(("convert " + png + " -fuzz 10% -format '%@' info: > " + box).c_str()), 0);
        int w = 0, h = 0, x = 0, y = 0;
        EXPECT_EQ(std::sscanf(ReadFileText(box).c_str(), "%dx%d+%d+%d", &w, &h, &x, &y), 4) << ReadFileText(box);
        return std::make_pair(w, h);
    };
    const std::string pages = (dir_ / "out" / "page").string();
    ASSERT_EQ(std::system(("pdftoppm -r 100 -gray -png " + pdf + " " + pages).c_str()), 0);
    std::pair<int, int> box[4];
    for (int p = 0; p < 4; ++p) box[p] = inkBox(pages + "-" + std::to_string(p + 1) + ".png");
    // The design's picture in units, as the renderer that refuses it at
    // that size says, at 100 dots per inch.
    r = RunTool(Tool("vexo-render"), {classroom, (dir_ / "out" / "whole.png").string()}, "/dev/null");
    ASSERT_EQ(r.code, 1) << r.err;
    int units[2] = {0, 0};
    const size_t said = r.err.find("the picture would be ");
    ASSERT_NE(said, std::string::npos) << r.err;
    ASSERT_EQ(std::sscanf(r.err.c_str() + said, "the picture would be %d x %d", &units[0], &units[1]), 2) << r.err;
    const std::pair<int, int> design(units[0] * 100 / 1440, units[1] * 100 / 1440);
    ASSERT_GT(design.first, 1000);
    // Each row of pages as wide as the design, each column as tall, within
    // the margins the pages repeat (2 %).
    for (const auto& [a, b] : {std::pair(0, 1), std::pair(2, 3)})
        EXPECT_NEAR(box[a].first + box[b].first, design.first, design.first / 50) << a << " " << b;
    // The first column of pages holds the design's top (the timer) and its
    // lowest desk.
    EXPECT_NEAR(box[0].second + box[2].second, design.second, design.second / 50);

    // The first page holds the drawing from top to bottom, not one band of
    // it: ink in most tenths of the page's height.
    const std::string means = (dir_ / "out" / "means.txt").string();
    ASSERT_EQ(std::system(("convert " + pages + "-1.png -negate -crop 1x10@ +repage -format '%[fx:mean]\\n' info: > " +
                           means).c_str()),
              0);
    std::ifstream in(means);
    int tenths = 0, inked = 0;
    for (double mean = 0; in >> mean; ++tenths) inked += mean > 0.008;  // above the paper's own grey
    EXPECT_EQ(tenths, 10);
    EXPECT_GE(inked, 7) << ReadFileText(means);
}

// A scaled picture is the picture drawn at its own size and made smaller:
// a classroom of 45 desks (9352 x 5031 pixels, six tiles) drawn whole and
// made a tenth by ImageMagick, and drawn by the renderer with --scale 0.1,
// agree in size and, compared a quarter smaller again (the blur of scaling
// gone), in every pixel: a tile out of place or missing does not.
TEST_F(ToolOutputTest, VexoRenderDrawsAScaledPictureInTiles) {
    const std::string design = (dir_ / "classroom45.wzn").string();
    ToolRun r = RunTool(Tool("designgen"), {"--classroom", "45", design}, "/dev/null");
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string whole = (dir_ / "out" / "whole.png").string();
    const std::string tenth = (dir_ / "out" / "tenth.png").string();
    r = RunTool(Tool("vexo-render"), {design, whole}, "/dev/null");
    ASSERT_EQ(r.code, 0) << r.err;
    r = RunTool(Tool("vexo-render"), {design, tenth, "--scale", "0.1"}, "/dev/null");
    ASSERT_EQ(r.code, 0) << r.err;
    const CBitmap a = CBitmap::ReadPng(whole), b = CBitmap::ReadPng(tenth);
    ASSERT_FALSE(a.IsNull());
    ASSERT_FALSE(b.IsNull());
    ASSERT_GT(a.Width(), 4096 * 2);  // three tiles across
    EXPECT_NEAR(b.Width(), a.Width() / 10.0, 1.0);
    EXPECT_NEAR(b.Height(), a.Height() / 10.0, 1.0);
    const std::string out = (dir_ / "out").string();
    const std::string size = std::to_string(b.Width()) + "x" + std::to_string(b.Height()) + "!";
    ASSERT_EQ(std::system(("convert " + whole + " -filter box -resize " + size + " -resize 25% " + out + "/a.png && " +
                           "convert " + tenth + " -filter box -resize 25% " + out + "/b.png")
                              .c_str()),
              0);
    std::system(("compare -metric RMSE " + out + "/a.png " + out + "/b.png null: 2> " + out + "/metric.txt").c_str());
    const std::string text = ReadFileText(out + "/metric.txt");
    const size_t open = text.find('(');
    ASSERT_NE(open, std::string::npos) << text;
    EXPECT_LT(std::stod(text.substr(open + 1)), 0.008) << text;  // the picture moved by 2 pixels: 0.013
    // Out of range and not a number are usage mistakes.
    for (const char* bad : {"0", "5", "x"})
        EXPECT_EQ(RunTool(Tool("vexo-render"), {design, tenth, "--scale", bad}, "/dev/null").code, 2) << bad;
}

// Every tool that reads a file takes only a regular file, within a size
// limit, and refuses anything else at once (a device that never ends, a
// named pipe no one writes to, a folder, no file at all) with exit 1 (the
// converter: 2) and one line naming the file and the reason.
TEST_F(ToolOutputTest, EveryToolReadsOnlyRegularFilesAndSaysWhyInOneLine) {
    const std::string fifo = (dir_ / "pipe.wzn").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(dir_ / "folder.wzn");
    const std::string folder = (dir_ / "folder.wzn").string();
    const std::string missing = (dir_ / "missing.wzn").string();
    const std::string out = (dir_ / "out" / "result").string();
    struct Input {
        std::string path;
        std::vector<std::string> reasons;  // one of them in the line
    };
    const std::vector<Input> inputs = {
        {"/dev/zero", {"device"}},
        {fifo, {"named pipe"}},
        {folder, {"folder", "Is a directory"}},
        {missing, {"no such file", "No such file"}},
    };
    struct Reader {
        std::string tool;
        std::function<std::vector<std::string>(const std::string&)> args;
        int code;
        std::string prefix;  // what the line begins with
    };
    const std::vector<Reader> readers = {
        {"vexo", [](const std::string& in) { return std::vector<std::string>{in}; }, 2, "Cannot open "},
        {"vexo-print", [&](const std::string& in) { return std::vector<std::string>{in, out}; }, 1, "vexo-print: "},
        {"vexo-spice", [&](const std::string& in) { return std::vector<std::string>{in, out}; }, 1, "vexo-spice: "},
        {"vexo-render", [&](const std::string& in) { return std::vector<std::string>{in, out}; }, 1, "vexo-render: "},
        {"vexo-bench", [](const std::string& in) { return std::vector<std::string>{in}; }, 1, "vexo-bench: "},
        {"swf-render", [&](const std::string& in) { return std::vector<std::string>{in, "1", out}; }, 1,
         "swf-render: "},
    };
    for (const Reader& reader : readers) {
        for (const Input& input : inputs) {
            SCOPED_TRACE(reader.tool + " " + input.path);
            const ToolRun r = RunTool(Tool(reader.tool), reader.args(input.path), Stdout());
            EXPECT_EQ(r.code, reader.code) << r.err;
            const std::vector<std::string> lines = MessageLines(r.err);
            ASSERT_EQ(lines.size(), 1u) << r.err;
            EXPECT_EQ(lines[0].rfind(reader.prefix, 0), 0u) << lines[0];
            EXPECT_NE(lines[0].find(input.path), std::string::npos) << lines[0];
            bool reasoned = false;
            for (const std::string& reason : input.reasons) reasoned |= lines[0].find(reason) != std::string::npos;
            EXPECT_TRUE(reasoned) << lines[0];
            EXPECT_FALSE(fs::exists(out));
        }
    }
}

// Every tool answers --help with its usage on standard output and exit 0,
// and does nothing else: no file is written, not even one named "--help".
TEST_F(ToolOutputTest, EveryToolAnswersHelpWithItsUsage) {
    const std::vector<std::string> tools = {"vexo-print", "vexo-render", "vexo-spice",   "swf-render",
                                            "designgen",  "examplegen",  "partgen",      "swfgen",
                                            "markgen",    "fontmoviegen", "vexo-bench", "programmer-standin"};
    for (const std::string& tool : tools) {
        SCOPED_TRACE(tool);
        const std::string path = Tool(tool);
        const ToolRun r = RunTool(path, {"--help"}, Stdout());
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(ReadFileText(Stdout()).rfind("usage: " + tool + " ", 0), 0u) << ReadFileText(Stdout());
        EXPECT_EQ(MessageLines(r.err), std::vector<std::string>{}) << r.err;
        EXPECT_FALSE(fs::exists("--help"));
        EXPECT_FALSE(fs::exists(path + ".record"));
    }
    // A usage mistake still goes to standard error with exit 2.
    const ToolRun r = RunTool(Tool("vexo-print"), {"only-one"}, Stdout());
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(ReadFileText(Stdout()), "");
    EXPECT_NE(r.err.find("usage: vexo-print "), std::string::npos) << r.err;
}

TEST_F(ToolOutputTest, StandardOutputOnAFullDiskFailsEveryToolThatPrints) {
    struct Case {
        std::string tool;
        std::vector<std::string> args;
        int code;  // the tool's write-failure code
    };
    const std::string design = Example("voltage-divider.wzn");
    const std::string out = (dir_ / "out").string();
    const std::vector<Case> cases = {
        {"vexo", {design}, 3},
        {"vexo-print", {design, out + "/p.pdf"}, 1},
        {"vexo-bench", {design, "--steps", "2"}, 3},
        {"swf-render", {movie_, "2", out + "/f.png", "--trace"}, 1},
        {"examplegen", {out}, 1},
        {"partgen", {out}, 1},
        {"swfgen", {"--list"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        const std::string path = c.tool == "vexo" ? std::string(VEXO_BINARY_DIR) + "/vexo" : Tool(c.tool);
        // The same run with a working standard output succeeds.
        ToolRun r = RunTool(path, c.args, Stdout());
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_FALSE(ReadFileText(Stdout()).empty());
        // A full disk and a reader that has gone: one line, with the
        // system's reason.
        const struct {
            ToolRun run;
            std::string reason;
        } failures[] = {
            {RunTool(path, c.args, "/dev/full"), "No space left on device"},
            {RunToolIntoAClosedPipe(path, c.args), "Broken pipe"},
        };
        for (const auto& f : failures) {
            SCOPED_TRACE(f.reason);
            EXPECT_EQ(f.run.code, c.code) << f.run.err;
            int lines = 0;
            for (size_t at = 0; (at = f.run.err.find("standard output", at)) != std::string::npos; ++at) ++lines;
            EXPECT_EQ(lines, 1) << f.run.err;
            const size_t at = f.run.err.find("standard output");
            const size_t start = f.run.err.rfind('\n', at) + 1;  // npos + 1: the first line
            const std::string line = f.run.err.substr(start, f.run.err.find('\n', at) - start);
            EXPECT_EQ(line.rfind(c.tool + ": ", 0), 0u) << line;
            const std::string tail = ": " + f.reason;
            EXPECT_TRUE(line.size() > tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0)
                << line;
        }
    }
}

}  // namespace
