/*
 * Feeds RTF and plain blocks to the reader and compares what comes out: text, font table, runs and
 * paragraph formats. ReadRtf builds a document, which the tests either flatten with RichPlainText
 * or inspect through its paragraphs and runs. Blocks that do not begin as RTF go through
 * RtfPlainText or ReadRichTextBlockInFormat and are read as Windows-1252 text. For random input
 * only valid UTF-8 is expected, since no exact text can be given in advance.
 */
#include "text/rtf/rtf_reader.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

// One row of the table below: name labels a failure, rtf is the input, and plain is the expected
// UTF-8 text.
struct PlainCase {
    const char* name;
    std::string rtf;
    std::string plain;
};

// Hand-written samples of each feature the reader keeps, with the plain text
// each gives.
TEST(RtfReader, PlainTextOfEachFeature) {
    const PlainCase cases[] = {
        {"text", R"({\rtf1\ansi Hello world})", "Hello world"},
        {"escaped characters", R"({\rtf1 a\\b\{c\}})", "a\\b{c}"},
        {"control word delimiter", R"({\rtf1\b bold\b0  normal})", "bold normal"},
        {"line ends in the source are no text", "{\\rtf1 one\r\ntwo\n}", "onetwo"},
        {"hex escapes in Windows-1252", R"({\rtf1\ansi caf\'e9 \'80\'96\'00\'09})", "caf\u00e9 \u20ac\u2013\t"},
        {"unicode with fallback", R"({\rtf1\uc1 x\u937?y})", "x\u03a9y"},
        {"unicode fallback as hex escape", R"({\rtf1 \u8364\'80!})", "\u20ac!"},
        {"two fallback characters", R"({\rtf1\uc2\u937??y})", "\u03a9y"},
        {"no fallback", R"({\rtf1\uc0\u937 y})", "\u03a9y"},
        {"fallback count is group-scoped", R"({\rtf1{\uc2 \u937??}\u937?z})", "\u03a9\u03a9z"},
        {"surrogate pair", R"({\rtf1 \u-10179?\u-8704?})", "\U0001F600"},
        {"lone surrogate", R"({\rtf1 \u-10179?x})", "\ufffdx"},
        {"paragraphs", R"({\rtf1 a\par b})", "a\nb"},
        {"final paragraph mark", R"({\rtf1 a\par})", "a"},
        {"empty last paragraph", R"({\rtf1 a\par\par})", "a\n"},
        {"backslash newline is a paragraph", "{\\rtf1 a\\\nb}", "a\nb"},
        {"line break and tab", R"({\rtf1 a\line b\tab c})", "a\nb\tc"},
        {"special characters", R"({\rtf1 \ldblquote x\rdblquote\~\emdash\endash\bullet\lquote\rquote})",
         "\u201cx\u201d\u00a0\u2014\u2013\u2022\u2018\u2019"},
        {"optional hyphen and non-breaking hyphen", R"({\rtf1 co\-op\_x})", "coop\u2011x"},
        {"skipped destinations",
         R"({\rtf1{\info{\title T}{\author A}}{\stylesheet{\s0 Normal;}}{\*\generator gen;}{\pict\wmetafile8 0102ff}A{\*\bkmkstart x}B{\header H}})",
         "AB"},
        {"field result", R"({\rtf1{\field{\*\fldinst HYPERLINK "http://x"}{\fldrslt link}} end})", "link end"},
        {"field instruction without star", R"({\rtf1{\field{\fldinst PAGE}{\fldrslt 3}}})", "3"},
        {"table", R"({\rtf1\trowd\cellx1000\cellx2000 a\cell b\cell\row\trowd\cellx1000 c\cell\row d\par})", "a\tb\nc\nd"},
        {"binary data", "{\\rtf1 a\\bin3 }}}b}", "ab"},
        {"hidden text", R"({\rtf1 a{\v hidden}b\v x\v0 c})", "abc"},
        {"page and section breaks", R"({\rtf1 a\page b\par\sect c})", "a\nb\nc"},
        {"text after the document", R"({\rtf1 a}trailing)", "a"},
        {"truncated", R"({\rtf1 a\par b{\b c)", "a\nbc"},
        {"list text kept", R"({\rtf1{\pntext\'b7\tab}item})", "\u00b7\titem"},
        {"control characters dropped", "{\\rtf1 a\x01\x02" "b\\u0?c}", "abc"},
        {"unknown words ignored", R"({\rtf1\foo12\barbaz a})", "a"},
        {"stateful code page keeps its last character", R"({\rtf1{\fonttbl{\f0\fcharset163 Arial;}}\f0 a\'f6})", "a\u00f6"},
        {"unknown font number takes the default font", R"({\rtf1\deff0{\fonttbl{\f0 Symbol;}}\f7 W})", "\u03a9"},
    };
    // Some rows turn on small details. \cell gives a tab only between cells, and \sect right after
    // \par adds nothing. \bin3 passes over exactly three bytes, here braces. The \'f6 stands
    // directly before the closing brace, so it has to come out with nothing after it. One literal
    // is split after \x02 because the hex escape would otherwise take in the b.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RichPlainText(ReadRtf(c.rtf)), c.plain);
    }
}

TEST(RtfReader, FontTableAndCharacterSets) {
    const std::string rtf =
        R"({\rtf1\ansi\deff0{\fonttbl{\f0\fswiss\fcharset0 Arial;}{\f1\fnil\fcharset2 Symbol;}{\f2\froman\fcharset161 Times Greek;})"
        R"({\f3\fnil\fcharset128 MS Gothic;}{\f4\fswiss\fcharset0 Odd\'3bName;}{\f5\fnil Symbol;}})"
        R"(\f0 W\f1 W\'b1a\u61527?\f2\'c1\f3\'82\'a0\f5 p\f0 W})";
    RichTextDocument doc = ReadRtf(rtf);
    ASSERT_EQ(doc.fonts.size(), 6u);
    EXPECT_EQ(doc.fonts[0], (RichFont{0, "Arial", 0, "swiss"}));
    EXPECT_EQ(doc.fonts[1], (RichFont{1, "Symbol", 2, "nil"}));
    EXPECT_EQ(doc.fonts[2].charSet, 161);
    EXPECT_EQ(doc.fonts[4].name, "Odd;Name");  // an escaped ';' does not end the name
    EXPECT_EQ(doc.defaultFont, 0);
    // Symbol text maps to Unicode (also without its character set, by name,
    // and through the private-use \u form); Greek and Japanese bytes decode
    // in their fonts' code pages.
    EXPECT_EQ(RichPlainText(doc), "W\u03a9\u00b1\u03b1\u03a9\u0391\u3042\u03c0W");
}

TEST(RtfReader, UnbracedFontTableEntries) {
    // Without inner braces only the ';' ends an entry, and the words after it belong to the next
    // font.
    RichTextDocument doc = ReadRtf(R"({\rtf1{\fonttbl\f0\fswiss Arial;\f1\froman Symbol;}\f1 p})");
    ASSERT_EQ(doc.fonts.size(), 2u);
    EXPECT_EQ(doc.fonts[0].name, "Arial");
    EXPECT_EQ(doc.fonts[1].name, "Symbol");
    EXPECT_EQ(RichPlainText(doc), "\u03c0");
}

TEST(RtfReader, CharacterFormatting) {
    // Each letter from a to n has a format different from its neighbours, which gives 14 runs with
    // the letter's place as index: a is 0, n is 13.
    const std::string rtf =
        R"({\rtf1{\fonttbl{\f0 Arial;}{\f1 Courier New;}}{\colortbl;\red255\green0\blue0;\red0\green128\blue255;})"
        R"(\plain\f1\fs30 a{\b b{\i c}}\ul d\ulnone\strike e\strike0\cf1 f\cf2 g\cf0 h\up4 i\dn6 j\up0\super k\sub l\nosupersub m\plain n})";
    RichTextDocument doc = ReadRtf(rtf);
    ASSERT_EQ(doc.paragraphs.size(), 1u);
    const auto& runs = doc.paragraphs[0].runs;
    ASSERT_EQ(runs.size(), 14u);
    auto style = [&](size_t i) { return runs[i].style; };
    RichCharStyle base;
    base.fontNumber = 1;
    base.sizeHalfPoints = 30;
    EXPECT_EQ(runs[0].text, "a");
    EXPECT_EQ(style(0), base);
    EXPECT_TRUE(style(1).bold);
    EXPECT_FALSE(style(1).italic);
    EXPECT_TRUE(style(2).bold && style(2).italic);
    EXPECT_EQ(runs[3].text, "d");  // group ended: bold and italic gone
    EXPECT_FALSE(style(3).bold);
    EXPECT_TRUE(style(3).underline);
    EXPECT_TRUE(style(4).strike && !style(4).underline);
    // Colours are held as 0x00BBGGRR: red 255 is 0x0000FF, and green 128 with blue 255 is
    // 0xFF8000.
    EXPECT_EQ(style(5).colour, 0x0000FFu);
    EXPECT_EQ(style(6).colour, 0xFF8000u);
    EXPECT_FALSE(style(7).colour.has_value());  // entry 0 is automatic
    EXPECT_EQ(style(8).baselineHalfPoints, 4);
    EXPECT_EQ(style(9).baselineHalfPoints, -6);
    EXPECT_EQ(style(10).vertical, RichTextVertical::Super);
    EXPECT_EQ(style(11).vertical, RichTextVertical::Sub);
    EXPECT_EQ(style(12).vertical, RichTextVertical::Normal);
    EXPECT_EQ(runs[13].text, "n");
    EXPECT_EQ(style(13), RichCharStyle{});  // \plain: the defaults again
}

TEST(RtfReader, FontSizesAreBounded) {
    // Sizes stay within 2 to 3276 half points: 0 and -20 are raised to 2, and 99999999 is cut to
    // 3276. \fs without a number means 24, which is 12 pt.
    RichTextDocument doc = ReadRtf(R"({\rtf1\fs0 a\fs99999999 b\fs c\fs-20 d})");
    const auto& runs = doc.paragraphs.at(0).runs;
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[0].style.sizeHalfPoints, 2);
    EXPECT_EQ(runs[1].style.sizeHalfPoints, 3276);
    EXPECT_EQ(runs[2].style.sizeHalfPoints, 24);
    EXPECT_EQ(runs[3].style.sizeHalfPoints, 2);
}

TEST(RtfReader, ParagraphFormatting) {
    // Indents, spacing and tab stops are in twips, 1440 to the inch. Settings last until \pard, so
    // the second paragraph changes only its alignment and the third is back at the defaults. The
    // fifth has no \par and still counts.
    RichTextDocument doc = ReadRtf(
        R"({\rtf1\pard\qc\li720\ri360\fi-240\sb120\sa60\tx1440\tx720 one\par\qr two\par\pard three\par\qj four\par\pard\ql\li99999 five})");
    ASSERT_EQ(doc.paragraphs.size(), 5u);
    const RichParaStyle& p0 = doc.paragraphs[0].style;
    EXPECT_EQ(p0.align, RichTextAlign::Centre);
    EXPECT_EQ(p0.leftIndent, 720);
    EXPECT_EQ(p0.rightIndent, 360);
    EXPECT_EQ(p0.firstIndent, -240);
    EXPECT_EQ(p0.spaceBefore, 120);
    EXPECT_EQ(p0.spaceAfter, 60);
    // Given as 1440, then 720, but kept in ascending order.
    EXPECT_EQ(p0.tabStops, (std::vector<int>{720, 1440}));
    const RichParaStyle& p1 = doc.paragraphs[1].style;  // keeps the indents, right aligned
    EXPECT_EQ(p1.align, RichTextAlign::Right);
    EXPECT_EQ(p1.leftIndent, 720);
    EXPECT_EQ(doc.paragraphs[2].style, RichParaStyle{});
    EXPECT_EQ(doc.paragraphs[3].style.align, RichTextAlign::Justify);
    EXPECT_EQ(doc.paragraphs[4].style.leftIndent, 31680);  // bounded
}

TEST(RtfReader, ParagraphTakesTheFormatInForceAtItsEnd) {
    // The last paragraph has no \par: its format is the one at the end of
    // the document.
    RichTextDocument doc = ReadRtf(R"({\rtf1 a\qc\par\pard b\qr})");
    ASSERT_EQ(doc.paragraphs.size(), 2u);
    EXPECT_EQ(doc.paragraphs[0].style.align, RichTextAlign::Centre);
    EXPECT_EQ(doc.paragraphs[1].style.align, RichTextAlign::Right);
}

TEST(RtfReader, EmptyParagraphKeepsItsMarkFormat) {
    // The second paragraph has no run to hold a size, so the one in force at its \par is kept on
    // the mark, from which an empty line gets its height.
    RichTextDocument doc = ReadRtf(R"({\rtf1\fs40 a\par\fs16\par})");
    ASSERT_EQ(doc.paragraphs.size(), 2u);
    EXPECT_TRUE(doc.paragraphs[1].runs.empty());
    EXPECT_EQ(doc.paragraphs[1].markStyle.sizeHalfPoints, 16);
}

TEST(RtfReader, DefaultFontAppliesToTextWithoutAFontWord) {
    RichTextDocument doc = ReadRtf(R"({\rtf1\deff1{\fonttbl{\f0 Arial;}{\f1 Symbol;}}W})");
    EXPECT_EQ(RichPlainText(doc), "\u03a9");
    ASSERT_NE(doc.FontOf(doc.paragraphs[0].runs[0].style), nullptr);
    EXPECT_EQ(doc.FontOf(doc.paragraphs[0].runs[0].style)->name, "Symbol");
}

TEST(RtfReader, StoredBlockWithoutRtfHeaderIsPlainWindows1252Text) {
    // CR LF, a lone CR and a lone LF each make one line end, so the two LFs in the last row leave
    // an empty line. The RTF header counts only at the first byte: after a leading blank, or cut
    // short as in {\rt, the block stays plain text.
    const std::pair<std::string, std::string> cases[] = {
        {"Hello\r\nWorld", "Hello\nWorld"},
        {"caf\xe9", "caf\u00e9"},
        {" {\\rtf1 not at the start}", " {\\rtf1 not at the start}"},
        {"{\\rt", "{\\rt"},
        {"", ""},
        {"a\rb\n\nc", "a\nb\n\nc"},
    };
    for (const auto& [block, plain] : cases) {
        EXPECT_FALSE(IsRtfBlock(block)) << block;
        EXPECT_EQ(RtfPlainText(block), plain) << block;
    }
    EXPECT_TRUE(IsRtfBlock("{\\rtf1 x}"));
    EXPECT_EQ(RtfPlainText("{\\rtf1 x}"), "x");
}

TEST(RtfReader, PlainBlockTakesTheTextsFormatAndRtfKeepsItsOwn) {
    RichTextDefaults format;
    format.face = "Courier New";
    format.sizePoints = 9;
    format.italic = true;
    RichTextDocument plain = ReadRichTextBlockInFormat("caf\xe9\r\nx", format);
    ASSERT_EQ(plain.paragraphs.size(), 2u);
    const RichCharStyle& s = plain.paragraphs[0].runs.at(0).style;
    EXPECT_TRUE(s.italic);
    EXPECT_EQ(s.sizeHalfPoints, 18);
    ASSERT_NE(plain.FontOf(s), nullptr);
    EXPECT_EQ(plain.FontOf(s)->name, "Courier New");
    EXPECT_EQ(RichPlainText(plain), "caf\u00e9\nx");

    // An RTF block ignores the format passed in: x has the default style, and no font is added to
    // the document.
    RichTextDocument rtf = ReadRichTextBlockInFormat(R"({\rtf1 x})", format);
    EXPECT_EQ(rtf.paragraphs.at(0).runs.at(0).style, RichCharStyle{});
    EXPECT_TRUE(rtf.fonts.empty());
}

// Damaged input: never a crash, always valid UTF-8 out.
TEST(RtfReader, SurvivesDeepNestingAndDamagedInput) {
    // A reader that called itself once for each group would risk exhausting the stack at this
    // depth. The y after the inner groups shows that the reader has returned to the outer one.
    std::string deep = "{\\rtf1 ";
    for (int i = 0; i < 100000; ++i) deep += "{\\b ";
    deep += "x";
    for (int i = 0; i < 100000; ++i) deep += "}";
    deep += "y}";
    EXPECT_EQ(RichPlainText(ReadRtf(deep)), "xy");

    std::mt19937 random(12345);
    const std::string alphabet = "{}\\'abfsuc0123456789-; \r\n\xb5\xff*";
    for (int round = 0; round < 2000; ++round) {
        std::string s = "{\\rtf1";
        size_t length = random() % 200;
        for (size_t i = 0; i < length; ++i) s += alphabet[random() % alphabet.size()];
        std::string plain = RichPlainText(ReadRtf(s));
        EXPECT_EQ(SanitizeUtf8(plain), plain) << s;
    }
}

TEST(RtfReader, BinaryLengthBeyondTheEndStopsThere) {
    // The claimed length runs past the end of the string, so xyz is taken as data and only the a
    // remains.
    EXPECT_EQ(RichPlainText(ReadRtf("{\\rtf1 a\\bin999999999 xyz")), "a");
}

}  // namespace
