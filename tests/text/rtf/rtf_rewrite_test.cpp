/*
 * Checks functions that edit RTF in its written form, without building a document, so the expected
 * strings are exact to the byte. ScaleRtfFontSizes and FixSymbolFontCharset change single control
 * words and keep the text around them; FindGroupEnd locates the brace that closes a group. An
 * escaped backslash or brace is text and starts or ends nothing.
 */
#include "text/rtf/rtf_rewrite.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

struct RewriteCase {
    const char* name;
    std::string in;
    std::string out;
};

TEST(ScaleRtfFontSizes, RescalesOnlyFontSizeWords) {
    // The fraction is dropped, not rounded: 20 * 1.28 = 25.6 gives 25, and 9 * 1.28 = 11.52 gives
    // 11. A bare \fs counts as 24 and is written out as 30, except at the very end of the text,
    // where it stays as it is. In \\\fs20 the first two backslashes are one escaped character, so
    // the third begins a real word. \bin5 covers exactly the five bytes of the \fs20 after its
    // blank.
    const RewriteCase cases[] = {
        {"size with digits", R"({\rtf1\fs20 x})", R"({\rtf1\fs25 x})"},
        {"no digits, then a backslash", R"({\rtf1\fs\b x})", R"({\rtf1\fs30\b x})"},
        {"no digits, then a blank", R"({\rtf1\fs x})", R"({\rtf1\fs30 x})"},
        {"no digits, then a line end", "{\\rtf1\\fs\nx}", "{\\rtf1\\fs30\nx}"},
        {"several", R"(\fs20 a\fs40 b\fs9 c)", R"(\fs25 a\fs51 b\fs11 c)"},
        {"longer word with the same letters", R"(\fsmilli5 \fs20)", R"(\fsmilli5 \fs25)"},
        {"size word at the very end", "abc\\fs", "abc\\fs"},
        {"negative size", R"(\fs-4 x)", R"(\fs-4 x)"},
        {"escaped backslash in user text", R"({\rtf1\fs20 type \\fs20 here})", R"({\rtf1\fs25 type \\fs20 here})"},
        {"escaped backslash before a real word", R"(\\\fs20)", R"(\\\fs25)"},
        {"binary data passed over", "{\\bin5 \\fs20}\\fs20", "{\\bin5 \\fs20}\\fs25"},
        {"no size at all", "{\\rtf1 plain}", "{\\rtf1 plain}"},
        {"empty", "", ""},
        {"huge size saturates", R"(\fs99999999999999999999 x)", R"(\fs2147483647 x)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ScaleRtfFontSizes(c.in, 1.28), c.out);
    }
}

TEST(ScaleRtfFontSizes, FactorOneKeepsTheBytesAndABadFactorChangesNothing) {
    const std::string rtf = R"({\rtf1{\fonttbl{\f0 Arial;}}\fs20 a\fs b \\fs7})";
    // Even factor 1 writes out the 24 that a bare \fs stands for, so the result can differ from
    // the input. A factor that is not finite skips that as well.
    EXPECT_EQ(ScaleRtfFontSizes(rtf, 1.0), R"({\rtf1{\fonttbl{\f0 Arial;}}\fs20 a\fs24 b \\fs7})");
    EXPECT_EQ(ScaleRtfFontSizes(rtf, std::numeric_limits<double>::quiet_NaN()), rtf);
    EXPECT_EQ(ScaleRtfFontSizes(rtf, std::numeric_limits<double>::infinity()), rtf);
    EXPECT_EQ(ScaleRtfFontSizes(R"(\fs20 )", 0.5), R"(\fs10 )");
}

TEST(FixSymbolFontCharset, RewritesOnlyEntriesNamingSymbol) {
    // An entry naming Symbol or symbol ends up with \fcharset2. An existing \fcharset is changed
    // in place; otherwise the word goes in after the family word, or after the \f number when
    // there is none. In a table without inner braces the entry ends at its ';', so Arial before it
    // stays unchanged. A table that does not close is returned as it came.
    const RewriteCase cases[] = {
        {"no character set: inserted after the family word",
         R"({\rtf1{\fonttbl{\f0\fswiss Arial;}{\f1\froman Symbol;}}x})",
         R"({\rtf1{\fonttbl{\f0\fswiss Arial;}{\f1\froman\fcharset2 Symbol;}}x})"},
        {"character set 0 replaced",
         R"({\rtf1{\fonttbl{\f1\fnil\fcharset0 Symbol;}}x})",
         R"({\rtf1{\fonttbl{\f1\fnil\fcharset2 Symbol;}}x})"},
        {"already 2", R"({\fonttbl{\f1\fnil\fcharset2 Symbol;}})", R"({\fonttbl{\f1\fnil\fcharset2 Symbol;}})"},
        {"lower-case name", R"({\fonttbl{\f3\fdecor symbol;}})", R"({\fonttbl{\f3\fdecor\fcharset2 symbol;}})"},
        {"other spelling left", R"({\fonttbl{\f3\fdecor SYMBOL;}})", R"({\fonttbl{\f3\fdecor SYMBOL;}})"},
        {"Arial unchanged", R"({\fonttbl{\f0\fswiss\fcharset0 Arial;}})", R"({\fonttbl{\f0\fswiss\fcharset0 Arial;}})"},
        {"white space between entries kept",
         "{\\fonttbl\r\n{\\f0\\fswiss Arial;}\r\n{\\f1\\froman Symbol;}\r\n}",
         "{\\fonttbl\r\n{\\f0\\fswiss Arial;}\r\n{\\f1\\froman\\fcharset2 Symbol;}\r\n}"},
        {"nested groups inside an entry",
         R"({\fonttbl{\f1\froman\fcharset0\fprq2{\*\panose 05050102010706020507}Symbol;}})",
         R"({\fonttbl{\f1\froman\fcharset2\fprq2{\*\panose 05050102010706020507}Symbol;}})"},
        {"single unbraced entry", R"({\fonttbl\f0\fswiss Symbol;})", R"({\fonttbl\f0\fswiss\fcharset2 Symbol;})"},
        {"unbraced entries: only the one naming Symbol",
         R"({\fonttbl\f0\fswiss Arial;\f1\froman Symbol;})",
         R"({\fonttbl\f0\fswiss Arial;\f1\froman\fcharset2 Symbol;})"},
        {"family word with digits and underscores", R"({\fonttbl{\f1\fx_2y Symbol;}})", R"({\fonttbl{\f1\fx_2y\fcharset2 Symbol;}})"},
        {"only the number word", R"({\fonttbl{\f1 Symbol;}})", R"({\fonttbl{\f1\fcharset2 Symbol;}})"},
        {"text after the table untouched",
         R"({\rtf1{\fonttbl{\f0\fswiss Arial;}}\f0 Symbol \fcharset0 text})",
         R"({\rtf1{\fonttbl{\f0\fswiss Arial;}}\f0 Symbol \fcharset0 text})"},
        {"escaped font table word in user text", R"({\rtf1 see \\fonttbl{\f1 Symbol;}})", R"({\rtf1 see \\fonttbl{\f1 Symbol;}})"},
        {"table that does not close", R"({\rtf1{\fonttbl{\f1\froman Symbol;})", R"({\rtf1{\fonttbl{\f1\froman Symbol;})"},
        {"no table", R"({\rtf1 Symbol})", R"({\rtf1 Symbol})"},
        {"escaped brace inside an entry", R"({\fonttbl{\f1\froman Sym\}bol Symbol;}})", R"({\fonttbl{\f1\froman\fcharset2 Sym\}bol Symbol;}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FixSymbolFontCharset(c.in), c.out);
    }
}

TEST(FindGroupEnd, HonoursEscapesAndBinaryData) {
    const std::string s = R"({a\}b{c}\\}x)";
    EXPECT_EQ(FindGroupEnd(s, 1), s.size() - 2);
    const std::string bin = "{\\bin2 }}}";
    // \bin2 claims the two braces after its blank, which leaves the third to close the group.
    EXPECT_EQ(FindGroupEnd(bin, 1), bin.size() - 1);
    EXPECT_EQ(FindGroupEnd("{never", 1), std::string_view::npos);
}

}  // namespace
