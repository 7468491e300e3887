// The action interpreter seen from outside: small movies trace the results
// of comparisons, arithmetic, logical and string actions, and swf-render
// --print-traces prints them, one line each. Also the tool's refusals and
// notes on standard error.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "movie_folder.h"
#include "process_runner.h"
#include "support/swf/action_assembler.h"
#include "support/swf/swf_writer.h"

namespace swf {
namespace {

using gen::ActionAssembler;
using gen::MovieWriter;

const std::string kTool = std::string(VEXO_TOOLS_DIR) + "/swf-render";

// A value pushed as a string, or as a 32-bit float.
struct Operand {
    Operand(const char* text) : text(text) {}  // NOLINT: rows read as literals
    Operand(float number) : number(number) {}  // NOLINT
    std::string text;
    std::optional<float> number;
};

// Pushes the operands in order (the last one ends on top), runs the action
// (none: 0) and traces what it leaves.
struct Row {
    std::vector<Operand> operands;
    uint8_t action = 0;
    std::string expected;
};

std::string Describe(const Row& row) {
    std::string out = "action " + std::to_string(row.action) + " on";
    for (const Operand& o : row.operands) out += o.number ? " " + std::to_string(*o.number) : " \"" + o.text + "\"";
    return out;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// One frame running every row in turn.
std::string WriteRowsMovie(const swftest::TempDir& dir, const std::string& name, const std::vector<Row>& rows) {
    ActionAssembler a;
    for (const Row& row : rows) {
        for (const Operand& o : row.operands) {
            if (o.number) {
                a.Push(*o.number);
            } else {
                a.Push(o.text);
            }
        }
        if (row.action) a.Op(row.action);
        a.Op(gen::kActionTrace);
    }
    MovieWriter m;
    m.Tag(gen::kDoAction, a.Finish());
    m.ShowFrame();
    const gen::Movie movie = m.Finish();
    const std::string path = dir.File(name + ".swf");
    swftest::WriteFileBytes(path, std::string(movie.bytes.begin(), movie.bytes.end()));
    return path;
}

// Expected lines follow the player's rules: a value that is not a whole
// numeral (optional sign, digits, optional fraction, optional exponent) is
// 0 where a number is needed; numbers are written with at most 15
// significant digits, plainly from 1e-5 up to below 1e15 and as
// "d.ddde[-]x" outside; booleans are "1" and "0".
TEST(SwfRenderTraces, ActionResultsAsTheInterpreterWritesThem) {
    using namespace gen;
    struct Family {
        const char* name;
        std::vector<Row> rows;
    };
    const std::vector<Family> families = {
        {"comparisons",
         {
             {{"10", "1e1"}, kActionEquals, "1"},
             {{"0.1", "0.10"}, kActionEquals, "1"},
             {{"abc", "xyz"}, kActionEquals, "1"},  // both read as 0
             {{"", "0"}, kActionEquals, "1"},
             {{"-0", "0"}, kActionEquals, "1"},
             {{"2", "3"}, kActionEquals, "0"},
             {{"1", "2"}, kActionLess, "1"},
             {{"2", "1"}, kActionLess, "0"},
             {{"10", "9"}, kActionLess, "0"},
             {{"-1", ""}, kActionLess, "1"},
             {{" 5", "1"}, kActionLess, "1"},  // a leading space: not a number
             {{"0x10", "1"}, kActionLess, "1"},
             {{"10", "1e1"}, kActionStringEquals, "0"},
             {{"abc", "abc"}, kActionStringEquals, "1"},
             {{"abc", "ABC"}, kActionStringEquals, "0"},
             {{"10", "9"}, kActionStringLess, "1"},  // byte by byte
             {{"B", "a"}, kActionStringLess, "1"},
             {{"ab", "abc"}, kActionStringLess, "1"},
             {{"abc", "ab"}, kActionStringLess, "0"},
             {{"a", "a"}, kActionStringLess, "0"},
         }},
        {"arithmetic",
         {
             {{"1", "2"}, kActionAdd, "3"},
             {{"0.1", "0.2"}, kActionAdd, "0.3"},
             {{"1e3", "0"}, kActionAdd, "1000"},
             {{"1E2", "0"}, kActionAdd, "100"},
             {{"", "5"}, kActionAdd, "5"},
             {{" 5", "1"}, kActionAdd, "1"},
             {{"0x10", "1"}, kActionAdd, "1"},
             {{"1e", "1"}, kActionAdd, "1"},
             {{"abc", "1"}, kActionAdd, "1"},
             {{"-2.5", "+1"}, kActionAdd, "-1.5"},
             {{"999999999999999", "1"}, kActionAdd, "1e15"},
             {{"123456789012345678", "0"}, kActionAdd, "1.23456789012346e17"},
             {{"0", "0.1"}, kActionSubtract, "-0.1"},
             {{"5", "7"}, kActionSubtract, "-2"},
             {{"-1", "0"}, kActionMultiply, "0"},  // -0
             {{"1e-4", "1e-3"}, kActionMultiply, "1e-7"},
             {{"1e20", "10"}, kActionMultiply, "1e21"},
             {{"123456", "1000"}, kActionMultiply, "123456000"},
             // Past the largest double: the player's error text.
             {{"1e308", "10"}, kActionMultiply, "#ERROR#"},
             {{"-1e308", "10"}, kActionMultiply, "#ERROR#"},
             {{"10", "0"}, kActionDivide, "#ERROR#"},
             {{"0", "0"}, kActionDivide, "#ERROR#"},
             {{"1", "3"}, kActionDivide, "0.333333333333333"},
             {{"2", "3"}, kActionDivide, "0.666666666666667"},
             {{"1", "8"}, kActionDivide, "0.125"},
             {{"1", "100000"}, kActionDivide, "0.00001"},
             {{"1", "1000000"}, kActionDivide, "1e-6"},
             {{"2.7"}, kActionToInteger, "2"},
             {{"-2.7"}, kActionToInteger, "-2"},
             {{"-0.5"}, kActionToInteger, "0"},
             {{"1e3"}, kActionToInteger, "1000"},
             {{"abc"}, kActionToInteger, "0"},
             // Pushed as floats: the float's own value, to 15 digits.
             {{0.1f, "0"}, kActionAdd, "0.100000001490116"},
             {{1.5f, "0"}, kActionAdd, "1.5"},
         }},
        {"logical",
         {
             {{"1", "1"}, kActionAnd, "1"},
             {{"0.5", "1"}, kActionAnd, "0"},  // integer parts
             {{"2", "-3"}, kActionAnd, "1"},
             {{"abc", "1"}, kActionAnd, "0"},
             {{"0", "0"}, kActionOr, "0"},
             {{"0.5", "0.9"}, kActionOr, "0"},
             {{"-1.5", "0"}, kActionOr, "1"},
             {{"", "1"}, kActionOr, "1"},
             {{"0"}, kActionNot, "1"},
             {{"1"}, kActionNot, "0"},
             {{"0.1"}, kActionNot, "0"},  // compared with 0.0
             {{"abc"}, kActionNot, "1"},
             {{""}, kActionNot, "1"},
             {{"-0"}, kActionNot, "1"},
         }},
        {"strings",
         {
             {{"ab", "cd"}, kActionStringAdd, "abcd"},
             {{"1", "2"}, kActionStringAdd, "12"},
             {{"hello"}, kActionStringLength, "5"},
             {{""}, kActionStringLength, "0"},
             {{"h\xc3\xa9llo"}, kActionMBStringLength, "6"},  // bytes
             {{"hello", "2", "3"}, kActionStringExtract, "ell"},
             {{"hello", "0", "2"}, kActionStringExtract, "he"},
             {{"hello", "abc", "2"}, kActionStringExtract, "he"},
             {{"hello", "9", "1"}, kActionStringExtract, ""},
             {{"hello", "4", "-1"}, kActionStringExtract, "lo"},
             {{"hello", "4", "10"}, kActionStringExtract, "lo"},
             {{"hello", "2", "2"}, kActionMBStringExtract, "el"},
             {{"A"}, kActionCharToAscii, "65"},
             {{"abc"}, kActionCharToAscii, "97"},
             {{""}, kActionCharToAscii, "0"},
             {{"66"}, kActionAsciiToChar, "B"},
             {{"16706"}, kActionMBAsciiToChar, "AB"},  // 0x4142: high byte first
             {{"as it stands"}, 0, "as it stands"},
             {{""}, 0, ""},
         }},
    };
    swftest::TempDir dir;
    for (const Family& f : families) {
        SCOPED_TRACE(f.name);
        const std::string movie = WriteRowsMovie(dir, f.name, f.rows);
        const auto r = swftest::RunProcess({kTool, movie, "1", dir.File("out.png"), "--print-traces"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::vector<std::string> lines = Lines(r.out);
        ASSERT_EQ(lines.size(), f.rows.size()) << r.out;
        for (size_t i = 0; i < f.rows.size(); ++i) EXPECT_EQ(lines[i], f.rows[i].expected) << Describe(f.rows[i]);
    }
}

// Frame 1 traces "one" and "two", frame 2 "three".
std::string WriteTwoFrameMovie(const swftest::TempDir& dir) {
    MovieWriter m;
    ActionAssembler first;
    first.Push("one").Op(gen::kActionTrace).Push("two").Op(gen::kActionTrace);
    m.Tag(gen::kDoAction, first.Finish());
    m.ShowFrame();
    ActionAssembler second;
    second.Push("three").Op(gen::kActionTrace);
    m.Tag(gen::kDoAction, second.Finish());
    m.ShowFrame();
    const gen::Movie movie = m.Finish();
    const std::string path = dir.File("two.swf");
    swftest::WriteFileBytes(path, std::string(movie.bytes.begin(), movie.bytes.end()));
    return path;
}

TEST(SwfRenderTraces, LinesComeInTheOrderTheyRunAndNothingElse) {
    swftest::TempDir dir;
    const std::string movie = WriteTwoFrameMovie(dir);
    const std::string png = dir.File("out.png");
    struct Case {
        std::vector<std::string> extra;
        std::string out;
    };
    const std::vector<Case> cases = {
        {{"1", png, "--print-traces"}, "one\ntwo\n"},
        {{"2", png, "--print-traces"}, "one\ntwo\nthree\n"},
        // The step lines then go to standard error.
        {{"2", png, "--print-traces", "--trace"}, "one\ntwo\nthree\n"},
        // Without the option the player drops them.
        {{"2", png}, ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv = {kTool, movie};
        argv.insert(argv.end(), c.extra.begin(), c.extra.end());
        const auto r = swftest::RunProcess(argv);
        SCOPED_TRACE(c.extra.size());
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
        if (c.extra.size() == 4) {
            EXPECT_NE(r.err.find("step 2 frame 2 playing"), std::string::npos) << r.err;
        }
    }
}

std::string WriteBytes(const swftest::TempDir& dir, const std::string& name, const gen::Bytes& bytes) {
    const std::string path = dir.File(name);
    swftest::WriteFileBytes(path, std::string(bytes.begin(), bytes.end()));
    return path;
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(SwfRenderTraces, RefusalsAndNotesSayWhy) {
    swftest::TempDir dir;
    auto movie = [](int version, std::optional<uint16_t> frameCount, int showFrames) {
        MovieWriter m({0, 2000, 0, 2000}, 0x0C00, version);
        for (int i = 0; i < showFrames; ++i) m.ShowFrame();
        m.frameCount = frameCount;
        return m.Finish().bytes;
    };
    // The compressed forms keep the header of a plain movie: signature,
    // version, length.
    auto compressed = [&](char first) {
        gen::Bytes b = movie(6, {}, 1);
        b[0] = static_cast<uint8_t>(first);
        return b;
    };
    struct Case {
        std::string name;
        gen::Bytes bytes;
        int exitCode;
        std::string said;  // once on standard error
    };
    const std::string compressedWhy =
        "is not a movie the player reads: it is compressed, a format of version 6 and later, which this player "
        "does not read";
    const std::vector<Case> cases = {
        {"cws.swf", compressed('C'), 1, compressedWhy},
        {"zws.swf", compressed('Z'), 1, compressedWhy},
        {"v7.swf", movie(7, {}, 2), 0, "is a version 7 movie; it plays under version 4's rules"},
        {"v4.swf", movie(4, {}, 2), 0, ""},
        // Its header counts two frames but it ends before showing one.
        {"empty.swf", movie(4, uint16_t{2}, 0), 1, "the movie stops before its first frame"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = WriteBytes(dir, c.name, c.bytes);
        const auto r = swftest::RunProcess({kTool, path, "2", dir.File("out.png")});
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        if (c.said.empty()) {
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_EQ(Count(r.err, c.said), 1u) << r.err;
            EXPECT_EQ(Count(r.err, "\n"), 1u) << r.err;
        }
        EXPECT_EQ(r.out, "");
    }
}

// A movie that asks for a file outside its folder, in each way of naming
// one, gets a refusal in the trace and never the file's text; a file
// inside the folder still arrives.
TEST(SwfRenderTraces, AMovieShowsNothingFromOutsideItsFolder) {
    MovieWriter child;
    child.ShowFrame();
    const swftest::MovieFolder folder(child.Finish().bytes);
    const std::vector<std::string> outside = {"../secret.txt", "file://" + folder.Secret(), folder.Secret(),
                                              "out-link.txt", "up/secret.txt"};
    ActionAssembler load;
    for (const std::string& url : outside) load.Push(url).Push("_level0").GetURL2(0x80);
    load.Push("inside.txt").Push("_level0").GetURL2(0x80);
    ActionAssembler show;
    for (const char* name : {"inside", "secret"}) show.Push(name).Op(gen::kActionGetVariable).Op(gen::kActionTrace);
    show.Op(gen::kActionStop);
    MovieWriter m;
    m.Tag(gen::kDoAction, load.Finish());
    m.ShowFrame();
    m.Tag(gen::kDoAction, show.Finish());
    m.ShowFrame();
    const gen::Bytes bytes = m.Finish().bytes;
    const std::string path = folder.Home("secret-reader.swf");
    swftest::WriteFileBytes(path, std::string(bytes.begin(), bytes.end()));
    const auto r = swftest::RunProcess({kTool, path, "2", folder.root.File("out.png"), "--print-traces"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The refusals are the player's notes on standard error, each once, in
    // order; standard output holds the movie's traces alone.
    const std::vector<std::string> expected = {"yes", ""};
    EXPECT_EQ(Lines(r.out), expected) << r.out;
    size_t at = 0;
    for (const std::string& url : outside) {
        const std::string note = "refused to load \"" + url + "\": it lies outside the movie's folder\n";
        EXPECT_EQ(Count(r.err, note), 1u) << note << r.err;
        const size_t found = r.err.find(note, at);
        EXPECT_NE(found, std::string::npos) << "out of order: " << note << r.err;
        if (found != std::string::npos) at = found + note.size();
    }
    EXPECT_EQ(r.out.find("TOPSECRET"), std::string::npos);
    EXPECT_EQ(r.err.find("TOPSECRET"), std::string::npos);
}

}  // namespace
}  // namespace swf
