// Text parts: the stored forms of the rich-text data and of texts in every
// version, placement beside an owner, the score macro and the two RTF
// rewrites.
#include "text/text_part.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>

#include "core/circuit.h"
#include "text/question_range.h"
#include "text_part_support.h"

namespace {

using namespace text_test;

// --- CRTFData ---

Bytes RtfDataBytes(uint16_t format, std::string_view block, std::string_view text) {
    DesignBytes b;
    RtfData(b, format, block, text);
    return b.bytes;
}

TEST(RtfDataStoredForm, EachFormatLoadsAndStoresTheSameBytes) {
    struct Case {
        uint16_t format;
        std::string block;
        std::string text;
    };
    const Case cases[] = {
        {kRtfFormatStringOnly, "", ""},                              // the empty state
        {kRtfFormatPlain, "caf\xE9", "caf\xE9"},                     // plain block in Windows-1252
        {kRtfFormatRtf, "{\\rtf1\\ansi {\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Hi\\par }", "Hi"},
        {kRtfFormatLockedString, "", "4.7k"},                        // a value label
        {kRtfFormatLockedString, "stale", "10V"},                    // a locked block is kept as read
    };
    for (const auto& c : cases) {
        const Bytes bytes = RtfDataBytes(c.format, c.block, c.text);
        CRTFData data;
        LoadFields(data, bytes, kThisFileVersion);
        EXPECT_EQ(data.GetFormat(), c.format);
        EXPECT_EQ(data.GetSize(), c.block.size());
        EXPECT_EQ(data.GetBlock(), c.block);
        EXPECT_EQ(StoreFields(data), bytes) << c.block;
    }
    // The string is UTF-8 inside: é came in as byte 0xE9.
    CRTFData data;
    LoadFields(data, RtfDataBytes(kRtfFormatPlain, "x", "caf\xE9"), kThisFileVersion);
    EXPECT_EQ(data.GetText(), "caf\u00E9");
}

TEST(RtfDataStoredForm, ASizeBeyondTheBytesLeftIsRefusedBeforeAnythingIsAllocated) {
    CRTFData data;
    data.SetText("old");
    // 4 GB claimed, 3 bytes there: an allocation of the claim would fail or
    // take all memory; the check refuses it first.
    DesignBytes b;
    b.U32(0xFFFFFFF0u).U16(kRtfFormatRtf).Raw("abc");
    CArchive ar(b.bytes.data(), b.size());
    EXPECT_THROW(data.Serialize(ar), CArchiveException);
    // The old block was freed and nothing half-read is left.
    EXPECT_EQ(data.GetSize(), 0u);
    EXPECT_EQ(data.GetFormat(), kRtfFormatStringOnly);
    EXPECT_EQ(data.GetText(), "");
}

TEST(RtfDataStoredForm, ATruncatedRecordLeavesTheEmptyState) {
    const Bytes whole = RtfDataBytes(kRtfFormatRtf, "{\\rtf1 abc}", "abc");
    for (size_t cut : {size_t{2}, size_t{6}, size_t{10}, whole.size() - 2}) {
        CRTFData data;
        data.SetText("old");
        CArchive ar(whole.data(), cut);
        EXPECT_THROW(data.Serialize(ar), CArchiveException) << cut;
        EXPECT_EQ(data, CRTFData()) << cut;
    }
}

TEST(RtfData, SetTextFillsAPlainBlockUnlessLocked) {
    CRTFData data;
    data.SetBlock("{\\rtf1 x}", kRtfFormatRtf);
    data.SetText("\u00B5A");
    EXPECT_EQ(data.GetFormat(), kRtfFormatPlain);
    EXPECT_EQ(data.GetBlock(), "\xB5" "A");  // the block holds the file's code page
    EXPECT_EQ(data.GetText(), "\u00B5A");

    CRTFData locked;
    locked.SetFormat(kRtfFormatLockedString);
    locked.SetText("12V");
    EXPECT_EQ(locked.GetSize(), 0u);
    EXPECT_EQ(locked.GetFormat(), kRtfFormatLockedString);
    EXPECT_EQ(locked.GetText(), "12V");
    EXPECT_FALSE(locked.HasBlock());

    // A copy is deep: changing it leaves the original.
    CRTFData copy = data;
    copy.SetText("other");
    EXPECT_EQ(data.GetText(), "\u00B5A");
}

// --- CText stored form ---

CharFormat SampleFormat() {
    CharFormat f = MakeDefaultTextCharFormat();
    f.height = 240;
    f.effects = kCharEffectBold;
    f.colour = 0x0000FF;
    f.SetFaceName("Times New Roman");
    return f;
}

TEST_F(TextStateTest, TextOfThisVersionRoundTripsToTheSameBytes) {
    const CharFormat f = SampleFormat();
    DesignBytes b = PartPrefix(kThisFileVersion, CRect(10, 20, 110, 44), 0x2);
    TextFields(b, CPoint(50, 0), kAlignCentreTop, kRtfFormatRtf, "{\\rtf1 Hello\\par }", "Hello", f, 0x3);
    CText text;
    LoadFields(text, b.bytes, kThisFileVersion);
    EXPECT_EQ(text.bounds, CRect(10, 20, 110, 44));
    EXPECT_EQ(text.options, 0x2);
    EXPECT_EQ(text.offset, CPoint(50, 0));
    EXPECT_EQ(text.alignment, kAlignCentreTop);
    EXPECT_EQ(text.rtf.GetFormat(), kRtfFormatRtf);
    EXPECT_EQ(text.GetString(), "Hello");
    EXPECT_EQ(text.charFormat, f);
    EXPECT_EQ(text.flags, 0x3u);
    EXPECT_EQ(StoreFields(text), b.bytes);
}

TEST_F(TextStateTest, TextFlagsLoseTheTransientBackgroundBit) {
    DesignBytes b = PartPrefix(kThisFileVersion, CRect(0, 0, 40, 14));
    TextFields(b, CPoint(), 0, kRtfFormatStringOnly, "", "x", MakeDefaultTextCharFormat(), 0x203);
    CText text;
    LoadFields(text, b.bytes, kThisFileVersion);
    EXPECT_EQ(text.flags, 0x3u);
}

TEST_F(TextStateTest, TextOfEveryOlderVersion) {
    const CharFormat f = SampleFormat();
    // Words 400 and 401: the fields without the flags; 402 on: with them.
    for (uint16_t version : {uint16_t{400}, uint16_t{401}, uint16_t{402}, uint16_t{0x10B0}}) {
        DesignBytes b = PartPrefix(version, CRect(1, 2, 3, 4));
        b.U16(5).U16(6).U16(kAlignRightTop);
        RtfData(b, kRtfFormatPlain, "abc", "abc");
        CharFormatBytes(b, f);
        const bool hasFlags = version > 401;
        if (hasFlags) b.U32(0x1);
        CText text;
        text.flags = 0x300;  // what loading must replace or clear
        LoadFields(text, b.bytes, version);
        EXPECT_EQ(text.offset, CPoint(5, 6)) << version;
        EXPECT_EQ(text.alignment, kAlignRightTop);
        EXPECT_EQ(text.rtf.GetBlock(), "abc");
        EXPECT_EQ(text.charFormat, f);
        EXPECT_EQ(text.flags, hasFlags ? 0x1u : 0x100u) << version;
    }
}

TEST_F(TextStateTest, TextBeforeVersion400IsItsPlainStringAlone) {
    DesignBytes b = PartPrefix(399, CRect(0, 0, 80, 14));
    b.Str("Ohm's law").U16(static_cast<uint16_t>(-3)).U16(7).U16(kAlignCentreBottom);
    CText text;
    LoadFields(text, b.bytes, 399);
    EXPECT_EQ(text.rtf.GetFormat(), kRtfFormatStringOnly);
    EXPECT_EQ(text.rtf.GetSize(), 0u);
    EXPECT_EQ(text.GetString(), "Ohm's law");
    EXPECT_EQ(text.offset, CPoint(-3, 7));
    EXPECT_EQ(text.alignment, kAlignCentreBottom);
    EXPECT_EQ(text.charFormat, MakeDefaultTextCharFormat());
    EXPECT_EQ(text.flags, 0u);
}

TEST_F(TextStateTest, AFaceNameWithoutTerminatorIsCutAtItsThirtyTwoBytes) {
    CharFormat f = MakeDefaultTextCharFormat();
    for (size_t i = 0; i < f.faceName.size(); ++i) f.faceName[i] = static_cast<char>('A' + i % 26);
    DesignBytes b = PartPrefix(kThisFileVersion, CRect(0, 0, 10, 10));
    TextFields(b, CPoint(), 0, kRtfFormatStringOnly, "", "", f, 0);
    CText text;
    LoadFields(text, b.bytes, kThisFileVersion);
    EXPECT_EQ(text.charFormat.GetFaceName(), "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEF");
    EXPECT_EQ(RichDefaultsFromCharFormat(text.charFormat).face, "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEF");
    EXPECT_EQ(StoreFields(text), b.bytes);  // the record itself is kept as read
}

TEST_F(TextStateTest, ABlockSizeBeyondTheFileRefusesTheText) {
    DesignBytes b = PartPrefix(kThisFileVersion, CRect(0, 0, 10, 10));
    b.U16(0).U16(0).U16(0).U32(0x7FFFFFFF).U16(kRtfFormatRtf).Raw("{\\rtf1");
    CText text;
    Ctx().fileVersion = kThisFileVersion;
    CArchive ar(b.bytes.data(), b.size());
    EXPECT_THROW(text.Serialize(ar), CArchiveException);
    EXPECT_EQ(text.rtf.GetSize(), 0u);
}

TEST_F(TextStateTest, TheClassRecordsAndTheCallsParentLink) {
    LinkTextPartClasses();
    for (const char* name : {"CText", "CTextCallsParent", "CValue", "CDummyValue", "CThermValue", "CFixedValue",
                             "CSineValue", "COpampSupply", "CMeter"})
        EXPECT_NE(CRuntimeClass::FromName(name), nullptr) << name;
    EXPECT_EQ(RUNTIME_CLASS(CText)->m_wSchema, 2);
    EXPECT_EQ(RUNTIME_CLASS(CTextCallsParent)->m_wSchema, 2);

    // After its (empty) link record the calls-parent text reads one more
    // reference and drops it; it stores nothing extra.
    Ctx().fileVersion = 0x20B0;  // before the link records of parts
    DesignBytes b;
    b.Null();
    CTextCallsParent text;
    {
        CArchive ar(b.bytes.data(), b.size());
        text.SerializeLinks(ar);
        EXPECT_EQ(ar.BytesLeft(), 0u);
    }
    Bytes out;
    CArchive store(out);
    text.SerializeLinks(store);
    EXPECT_TRUE(out.empty());
}

// --- Placement ---

TEST(TextPlacement, RectangleAlignmentAndAnchorForEachCode) {
    struct Case {
        int code;
        CRect rect;
        int align;
        CPoint offset;
    };
    // Width 40 beside 100, 100, 140, 130: cx 120, cy 108.
    const Case cases[] = {
        {kPlaceAbove, {100, 86, 140, 100}, kAlignCentreBottom, {20, 14}},
        {kPlaceRight, {141, 108, 181, 122}, kAlignLeftTop, {0, 0}},
        {kPlaceBelow, {100, 130, 140, 144}, kAlignCentreTop, {20, 0}},
        {kPlaceLeft, {59, 108, 99, 122}, kAlignRightTop, {40, 0}},
        {kPlaceInsideTopLeft, {100, 100, 140, 114}, kAlignLeftTop, {0, 0}},
        {kPlaceFill, {100, 100, 140, 130}, kAlignCentreTop, {20, 0}},
    };
    for (const auto& c : cases) {
        CText t;
        t.SetRectBeside(40, c.code, CRect(100, 100, 140, 130));
        EXPECT_EQ(t.bounds, c.rect) << c.code;
        EXPECT_EQ(t.alignment, c.align) << c.code;
        EXPECT_EQ(t.offset, c.offset) << c.code;
    }
    // Any other code keeps rectangle and alignment; the anchor becomes the
    // centre point (cx, cy).
    CText t;
    t.bounds = CRect(0, 0, 10, 10);
    t.alignment = kAlignRightTop;
    t.SetRectBeside(40, 7, CRect(100, 100, 140, 130));
    EXPECT_EQ(t.bounds, CRect(0, 0, 10, 10));
    EXPECT_EQ(t.alignment, kAlignRightTop);
    EXPECT_EQ(t.offset, CPoint(120, 108));
    // Halves truncate toward zero on negative coordinates too.
    t.SetRectBeside(9, kPlaceBelow, CRect(-11, -30, 0, -1));
    EXPECT_EQ(t.bounds, CRect(-5 - 4, -1, -5 + 4, 13));
}

TEST(TextPlacement, CaptionsAreEightUnitsACharacterBesideTheirOwner) {
    CText caption("R1", kPlaceAbove, CRect(0, 20, 40, 40));
    EXPECT_EQ(caption.flags, kTextMultiLine);
    EXPECT_EQ(caption.GetString(), "R1");
    EXPECT_EQ(caption.bounds, CRect(12, 6, 28, 20));
    // Characters, not bytes: "µF" is two of them.
    CText unit("\u00B5F", kPlaceRight, CRect(0, 0, 10, 14));
    EXPECT_EQ(unit.bounds.Width(), 16);

    CPart owner;
    owner.bounds = CRect(100, 100, 140, 130);
    CPart other;
    other.bounds = CRect(0, 0, 5, 5);
    CText t;
    t.SetText("abcde");
    const CPoint shift(3, 4);
    // The owner's rectangle wins over the anchor's, moved by the offset.
    EXPECT_EQ(t.PlaceBeside(kPlaceLeft, &other, &owner, &shift), kPlaceLeft);
    EXPECT_EQ(t.bounds, CRect(103 - 1 - 40, 112, 102, 126));
    CHandleLayout layout;
    EXPECT_EQ(t.GetHandleLayout(layout), 2);
    EXPECT_EQ(layout.entry[0].side, 3);
    EXPECT_EQ(layout.entry[1].side, 0);
}

// --- Score macro ---

TEST_F(TextStateTest, TheScoreMacroShowsTheMasterSetsCorrectCount) {
    CCircuit design;
    CQuestionRange& range = design.GetQuestionRange();
    range.ResizeTable(3);
    CQuestionAnswer right, wrong, alsoRight;
    right.number = 1;
    right.correctText = "Ohm";
    right.userAnswer = "ohm";  // case does not matter
    wrong.number = 2;
    wrong.correctText = "volt";
    wrong.userAnswer = "amp";
    alsoRight.number = 3;
    alsoRight.correctText = "x";
    alsoRight.userAnswer = "X";
    ASSERT_EQ(right.AttachToRange(&range), 0);
    ASSERT_EQ(wrong.AttachToRange(&range), 0);
    ASSERT_EQ(alsoRight.AttachToRange(&range), 0);

    CText text;
    text.SetCircuit(&design);
    struct Case {
        const char* string;
        bool macro;
    };
    const Case cases[] = {
        {"$MACRO_SCORE", true},  {"$ Your score: $MACRO_SCORE", true}, {"Score $MACRO_SCORE", false},
        {"$macro_score", false}, {"", false},
    };
    for (const auto& c : cases) {
        text.SetText(c.string);
        const CRTFData& shown = text.GetDisplayRtf();
        if (c.macro) {
            EXPECT_EQ(shown.GetFormat(), kRtfFormatStringOnly) << c.string;
            EXPECT_EQ(shown.GetText(), "2") << c.string;
        } else {
            EXPECT_EQ(&shown, &text.rtf) << c.string;
        }
    }
    // The own block is untouched by the macro.
    text.SetText("$MACRO_SCORE");
    text.GetDisplayRtf();
    EXPECT_EQ(text.GetString(), "$MACRO_SCORE");

    // A follower's score is its master's.
    CCircuit follower;
    follower.GetQuestionRange().SetFollower(true);
    CText other;
    other.SetCircuit(&follower);
    other.SetText("$MACRO_SCORE");
    EXPECT_EQ(other.GetDisplayRtf().GetText(), "0");  // no master linked yet
    follower.GetQuestionRange().AddLink(&range);
    EXPECT_EQ(other.GetDisplayRtf().GetText(), "2");
    follower.GetQuestionRange().RemoveLink(&range);
    range.RemoveLink(&follower.GetQuestionRange());

    // Without a design the score is 0.
    CText loose;
    loose.SetText("$MACRO_SCORE");
    EXPECT_EQ(loose.GetDisplayRtf().GetText(), "0");
}

// --- The RTF rewrites on a text ---

TEST_F(TextStateTest, FontSizeRescaleOfTheTextsBlock) {
    struct Case {
        const char* block;
        const char* scaled;
    };
    const Case cases[] = {
        {"{\\rtf1\\fs20 a}", "{\\rtf1\\fs25 a}"},
        {"{\\rtf1\\fs\\b a}", "{\\rtf1\\fs30\\b a}"},          // no digits counts as 24
        {"{\\rtf1\\fsmilli a\\fs10 b}", "{\\rtf1\\fsmilli a\\fs12 b}"},  // a longer word is left alone
        {"{\\rtf1 \\\\fs20 typed\\fs40 b}", "{\\rtf1 \\\\fs20 typed\\fs51 b}"},  // escaped text stays
    };
    for (const auto& c : cases) {
        CText t;
        t.rtf.SetBlock(c.block, kRtfFormatRtf);
        t.ScaleRtfFontSizes();
        EXPECT_EQ(t.rtf.GetBlock(), c.scaled) << c.block;
        EXPECT_EQ(t.rtf.GetFormat(), kRtfFormatRtf);
    }
    GetTextContext().rescaleFactor = 0.5;
    CText half;
    half.rtf.SetBlock("{\\rtf1\\fs21 a}", kRtfFormatRtf);
    half.ScaleRtfFontSizes();
    EXPECT_EQ(half.rtf.GetBlock(), "{\\rtf1\\fs10 a}");

    // A plain-text block is the user's text, whatever it looks like; a text
    // without a block is left alone.
    CText plain;
    plain.SetText("{\\rtf1\\fs20 literally}");
    const std::string before = plain.rtf.GetBlock();
    plain.ScaleRtfFontSizes();
    EXPECT_EQ(plain.rtf.GetBlock(), before);
    CText none;
    none.ScaleRtfFontSizes();
    EXPECT_EQ(none.rtf, CRTFData());
}

TEST_F(TextStateTest, SymbolCharsetRepairOfTheTextsBlock) {
    const std::string block =
        "{\\rtf1{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Symbol;}{\\f2\\fnil\\fcharset0 Symbol;}}"
        "\\f1 W\\f2 p}";
    const std::string fixed =
        "{\\rtf1{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman\\fcharset2 Symbol;}{\\f2\\fnil\\fcharset2 Symbol;}}"
        "\\f1 W\\f2 p}";
    CText t;
    t.rtf.SetBlock(block, kRtfFormatRtf);
    t.FixSymbolFontCharset();
    EXPECT_EQ(t.rtf.GetBlock(), fixed);
    t.FixSymbolFontCharset();  // a second run changes nothing
    EXPECT_EQ(t.rtf.GetBlock(), fixed);

    CText plain;
    plain.SetText("{\\fonttbl{\\f1\\froman Symbol;}}");
    const std::string before = plain.rtf.GetBlock();
    plain.FixSymbolFontCharset();
    EXPECT_EQ(plain.rtf.GetBlock(), before);
}

// --- Character format for drawing and editing ---

TEST_F(TextStateTest, DefaultTextHeightAndTheLayoutFormat) {
    EXPECT_EQ(GetDefaultTextHeight(), 118);  // no font measured yet: 8 points at 96 dpi
    GetDrawingContext().normalFontHeight = 16;  // 12 points
    EXPECT_EQ(GetDefaultTextHeight(), 198);
    GetDrawingContext().screenPixelsPerInchY = 120;  // 16 px is 10 points there
    EXPECT_EQ(GetDefaultTextHeight(), 170);

    ResetDrawingContext();
    CharFormat f = SampleFormat();
    f.effects = kCharEffectBold | kCharEffectItalic;
    f.mask &= ~kCharMaskItalic;  // an effect outside the mask does not count
    RichTextDefaults d = RichDefaultsFromCharFormat(f);
    EXPECT_EQ(d.face, "Times New Roman");
    EXPECT_DOUBLE_EQ(d.sizePoints, 12.0);
    EXPECT_TRUE(d.bold);
    EXPECT_FALSE(d.italic);
    EXPECT_EQ(d.colour, 0x0000FFu);
    f.effects |= kCharEffectAutoColour;
    f.height = 0;
    d = RichDefaultsFromCharFormat(f);
    EXPECT_EQ(d.colour, 0u);
    EXPECT_DOUBLE_EQ(d.sizePoints, 118 / 20.0);
    d = RichDefaultsFromCharFormat(MakeResetCharFormat());
    EXPECT_EQ(d.face, "Arial");
    EXPECT_EQ(d.charSet, 1);
}

}  // namespace
