/*
 * Checks the RTF writer by reading its output back, with ReadRtf and with the external program
 * unrtf. The samples go from RTF to a document, to RTF and to a document again, and both documents
 * have to be equal. MakeRtfFromText is tested the same way, from plain text and a format. As both
 * directions share this project's reading of RTF, the unrtf test adds a judgement from outside.
 */
#include "text/rtf/rtf_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "text/rtf/rtf_reader.h"

namespace {

// Samples covering what the writer must give back.
const char* const kSamples[] = {
    R"({\rtf1\ansi\deff0{\fonttbl{\f0\fswiss\fcharset0 Arial;}{\f1\fnil\fcharset2 Symbol;}{\f2\fmodern\fcharset0 Courier New;}})"
    R"({\colortbl ;\red255\green0\blue0;\red0\green0\blue255;})"
    R"(\pard\qc\li720\ri360\fi-240\sb120\sa60\tx1440\plain\f0\fs20 Hello \b bold\b0  \i\cf1 red italic\i0\cf2  blue\par)"
    R"(\pard\qj\f1 W\'b1\f2\ul mono\ulnone\strike x\strike0\up4 up\dn3 down\up0\super sup\sub sub\nosupersub\par)"
    R"(\pard\qr a\tab b\line c\par\fs40\par})",
    R"({\rtf1 caf\'e9 \u8364\'80 \u-10179?\u-8704? \\ \{braces\} ; semicolon})",
    R"({\rtf1{\fonttbl{\f0\fswiss Odd\'3bName\'7b;}}\f0 x\par})",
    R"({\rtf1 plain text only})",
    R"({\rtf1{\fonttbl{\f0\froman\fcharset161 \'c1\'e2\'e3;}{\f1\fnil\fcharset163 Goth\'f6;}}\f0 x\f1 y\par})",
    R"({\rtf1})",
};

TEST(RtfWriter, RoundTripKeepsTheDocument) {
    for (const char* sample : kSamples) {
        SCOPED_TRACE(sample);
        RichTextDocument doc = ReadRtf(sample);
        std::string written = WriteRtf(doc);
        EXPECT_TRUE(IsRtfBlock(written));
        RichTextDocument back = ReadRtf(written);
        // Whole documents are compared, as the text alone would not show a lost format. The bytes
        // may differ from the sample, since one format can be written in several ways.
        EXPECT_EQ(back, doc);
        EXPECT_EQ(RichPlainText(back), RichPlainText(doc));
        // Writing again gives the same bytes.
        EXPECT_EQ(WriteRtf(back), written);
        // 7-bit output.
        for (unsigned char c : written) EXPECT_LT(c, 0x80);
    }
}

TEST(RtfWriter, SymbolTextIsWrittenAsTheFontsBytes) {
    RichTextDocument doc = ReadRtf(R"({\rtf1{\fonttbl{\f0 Arial;}{\f1\fcharset2 Symbol;}}\f1 W\'b1\f0 \'b1})");
    ASSERT_EQ(RichPlainText(doc), "\u03a9\u00b1\u00b1");
    std::string rtf = WriteRtf(doc);
    // The plus-minus sign occurs in both fonts. In the Symbol run it has to come back as the
    // font's byte, next to the W that stands for omega.
    EXPECT_NE(rtf.find(R"(\f1 W\'b1)"), std::string::npos) << rtf;
    EXPECT_EQ(RichPlainText(ReadRtf(rtf)), "\u03a9\u00b1\u00b1");
}

TEST(RtfWriter, CharactersTheSymbolFontLacksGoAsUnicode) {
    RichTextDocument doc;
    doc.fonts.push_back({0, "Symbol", 2, "nil"});
    doc.paragraphs.push_back({});
    RichCharStyle s;
    s.fontNumber = 0;
    // These are the Latin letters W and q themselves. As plain bytes in the Symbol font they would
    // read back as omega and theta, so the writer has to use another form for them.
    doc.paragraphs[0].runs.push_back({"Wq\u00e9", s});
    // The reader keeps the format at the paragraph's end in markStyle, so the documents are equal
    // only if it is set here too.
    doc.paragraphs[0].markStyle = s;
    EXPECT_EQ(ReadRtf(WriteRtf(doc)), doc);
}

TEST(RtfWriter, MakeRtfFromTextUsesTheFormat) {
    RichTextDefaults format;
    format.face = "Times New Roman";
    format.sizePoints = 10;
    format.bold = true;
    format.colour = 0x0000FF;
    // The line feed starts a new paragraph, while the tab stays inside its run, so each paragraph
    // has one run.
    std::string rtf = MakeRtfFromText("Resistor 1\nsecond\tline", format);
    RichTextDocument doc = ReadRtf(rtf);
    EXPECT_EQ(RichPlainText(doc), "Resistor 1\nsecond\tline");
    ASSERT_EQ(doc.fonts.size(), 1u);
    EXPECT_EQ(doc.fonts[0].name, "Times New Roman");
    ASSERT_EQ(doc.paragraphs.size(), 2u);
    for (const auto& p : doc.paragraphs) {
        EXPECT_EQ(p.style, RichParaStyle{});  // left, no indents, no tab stops
        ASSERT_EQ(p.runs.size(), 1u);
        EXPECT_EQ(p.runs[0].style.fontNumber, 0);
        EXPECT_EQ(p.runs[0].style.sizeHalfPoints, 20);
        EXPECT_TRUE(p.runs[0].style.bold);
        EXPECT_EQ(p.runs[0].style.colour, 0x0000FFu);
    }
}

TEST(RtfWriter, MakeRtfFromTextInTheSymbolFaceShowsTheFontsGlyphs) {
    RichTextDefaults format;
    format.face = "Symbol";
    std::string rtf = MakeRtfFromText("10 kW", format);
    // In this face the letters stand for its glyphs, k for kappa and W for omega, while the digits
    // and the blank stay the same.
    EXPECT_EQ(RichPlainText(ReadRtf(rtf)), "10 \u03ba\u03a9");
    EXPECT_NE(rtf.find("\\fcharset2"), std::string::npos);
}

TEST(RtfWriter, EmptyTextGivesOneEmptyParagraph) {
    std::string rtf = MakeRtfFromText("", RichTextDefaults{});
    RichTextDocument doc = ReadRtf(rtf);
    ASSERT_EQ(doc.paragraphs.size(), 1u);
    EXPECT_TRUE(doc.paragraphs[0].runs.empty());
    EXPECT_EQ(doc.paragraphs[0].markStyle.sizeHalfPoints, 24);
}

// The words of a text, split at white space.
std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    // Extraction skips any stretch of blanks, tabs and line ends, so it does not matter where a
    // reader breaks its lines.
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// The text an outside RTF reader finds in our output.
std::string RunUnrtf(const std::string& rtf) {
    std::string path = ::testing::TempDir() + "vexo_writer_unrtf.rtf";
    {
        // The inner block closes the stream, so the file is complete before unrtf opens it.
        std::ofstream out(path, std::ios::binary);
        out << rtf;
    }
    std::string command = "unrtf --text '" + path + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    // An empty text makes the word comparison in the test below fail, as it expects words.
    if (!pipe) return {};
    std::string text;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
    pclose(pipe);
    std::remove(path.c_str());
    // unrtf heads its text with comment lines.
    std::istringstream lines(text);
    std::string body;
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("###", 0) != 0 && line.find("-----------------") == std::string::npos) body += line + "\n";
    return body;
}

TEST(RtfWriter, OutsideReaderFindsTheSameWords) {
    // Asked first because RunUnrtf discards error output; without the program the test would only
    // report missing words.
    ASSERT_EQ(std::system("unrtf --version >/dev/null 2>&1"), 0) << "unrtf is installed by scripts/setup.sh";
    // Braces and the backslash have a meaning in RTF, so these words arrive intact only if the
    // writer escapes them.
    const std::string text = "The quick brown fox\njumps over\tthe lazy dog; 4.7k {braces} back\\slash";
    RichTextDefaults format;
    format.face = "Arial";
    format.sizePoints = 9;
    std::string rtf = MakeRtfFromText(text, format);
    EXPECT_EQ(Words(RunUnrtf(rtf)), Words(text)) << rtf;

    RichTextDocument doc = ReadRtf(kSamples[0]);
    std::string out = RunUnrtf(WriteRtf(doc));
    std::vector<std::string> expected = Words(RichPlainText(doc));
    std::vector<std::string> found = Words(out);
    // The Symbol font's omega and plus-minus are outside ASCII; compare the
    // ASCII words.
    auto ascii = [](const std::vector<std::string>& ws) {
        std::vector<std::string> out;
        for (const auto& w : ws) {
            bool plain = true;
            // One byte from 0x80 up drops the whole word, on both sides alike. The number and
            // order of the remaining words still have to match.
            for (unsigned char c : w) plain = plain && c < 0x80;
            if (plain) out.push_back(w);
        }
        return out;
    };
    EXPECT_EQ(ascii(found), ascii(expected)) << out;
}

}  // namespace
