// Value labels: construction and placement widths, the label text, handle
// steps, editing in place, and the stored forms of the whole family in
// every version.
#include "text/value_label.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/circuit.h"
#include "core/registry.h"
#include "graphics/window.h"
#include "support/core/fake_property_page.h"
#include "platform/services.h"
#include "support/core/test_parts.h"
#include "text_part_support.h"

namespace {

using namespace text_test;

const CRect kOwner(100, 100, 140, 130);

// --- Construction, text and placement ---

TEST_F(TextStateTest, LabelWidthsBesideTheirOwner) {
    struct Case {
        const char* unit;
        double factor;
        int width;
    };
    const Case cases[] = {
        {" ", 1.0, 32}, {"V", 1.0, 40}, {"Hz", 1.0, 48}, {"V", -1.0, 46},
        {"Hz", -0.5, 54}, {" ", -1.0, 39},  // 38 is widened to 39
        {"\u03A9", 1.0, 40},                // one character, two bytes
    };
    for (const auto& c : cases) {
        CValue v(1000.0, c.factor, 'k', c.unit, kPlaceRight, kOwner, 5);
        EXPECT_EQ(v.bounds.Width(), c.width) << c.unit << " " << c.factor;
        EXPECT_EQ(v.bounds.left, 141);
        EXPECT_EQ(v.bounds.Height(), 14);
    }
}

TEST_F(TextStateTest, ALabelIsItsNumberAsAStringOnly) {
    CValue r(4700.0, 1.0, 'k', " ", kPlaceRight, kOwner, 5);
    EXPECT_EQ(r.flags, kTextValueLabel);
    EXPECT_EQ(r.rtf.GetFormat(), kRtfFormatLockedString);
    EXPECT_EQ(r.rtf.GetSize(), 0u);
    EXPECT_EQ(r.GetString(), "4.7k");
    EXPECT_EQ(r.number.GetRangeKind(), 5);

    // Text set on a label stays a string: the block stays empty.
    r.SetText("anything");
    EXPECT_EQ(r.rtf.GetSize(), 0u);
    EXPECT_EQ(r.GetString(), "anything");

    CValue f(500.0, 1.0, ' ', "Hz", kPlaceRight, kOwner, 6);
    EXPECT_EQ(f.GetString(), "500Hz");
    f.SetUnit("kHz");
    EXPECT_EQ(f.GetString(), "500kHz");
    f.SetMantissa(2.2, kPrefixMega);
    EXPECT_EQ(f.GetString(), "2.2MkHz");
    EXPECT_DOUBLE_EQ(f.number.GetValue(), 2.2e6);

    // An empty owner rectangle leaves the label unplaced.
    CValue loose(1.0, 1.0, ' ', "V", kPlaceRight, CRect(), 7);
    EXPECT_TRUE(loose.bounds.IsRectEmpty());
    EXPECT_EQ(loose.offset, CPoint());
    EXPECT_EQ(loose.alignment, kAlignLeftTop);
    // Nothing clamps the value in the constructor.
    CValue wild(1e15, 1.0, 'k', "V", kPlaceRight, kOwner, 5);
    EXPECT_DOUBLE_EQ(wild.number.GetValue(), 1e15);
}


TEST_F(TextStateTest, NumberBoxesOfALabelKeepItsTextInStep) {
    constexpr int kBox = 45100;
    CValue r(4700.0, 1.0, 'k', " ", kPlaceRight, kOwner, 5);
    FakePropertyPage page;
    page.text[kBox] = "";

    EXPECT_EQ(DDX_ValueUnitsBox(page, kBox, r), kNumberUnchanged);
    EXPECT_EQ(page.text[kBox], "4.7");
    EXPECT_EQ(page.prefix[kBox], "k");

    // Typed entries go through the number with the label as its owner.
    page.saving = true;
    page.text[kBox] = "47";
    EXPECT_EQ(DDX_ValueUnitsBox(page, kBox, r), kNumberSet);
    EXPECT_EQ(r.GetString(), "47k");
    EXPECT_FALSE(page.red[kBox]);

    page.text[kBox] = "470000";
    page.prefix[kBox] = "M";
    EXPECT_EQ(DDX_ValueUnitsBox(page, kBox, r), kNumberRejected);
    EXPECT_EQ(r.GetString(), "47M");  // the prefix stepped; the mantissa out of range refused
    EXPECT_TRUE(page.red[kBox]);
    EXPECT_FALSE(page.prefixRed[kBox]);

    page.text[kBox] = "12";
    EXPECT_EQ(DDX_ValueBox(page, kBox, r), kNumberSet);
    EXPECT_EQ(r.GetString(), "12M");
    EXPECT_FALSE(page.red[kBox]);

    // A page with bounds of its own: kind 15 takes them before the entry is
    // checked; what lies outside them is refused.
    CValue c(10.0, 1.0, ' ', "V", kPlaceRight, kOwner, CNumber::kCustomRangeKind);
    const CNumber::Range bounds{1, 50, kPrefixNone, kPrefixKilo};
    page.text[kBox] = "80";
    page.prefix[kBox] = "";  // the box's prefix field is read too: no prefix
    EXPECT_EQ(DDX_ValueBox(page, kBox, c, &bounds), kNumberRejected);
    EXPECT_EQ(c.GetString(), "10V");
    EXPECT_TRUE(page.red[kBox]);
    page.text[kBox] = "50";
    EXPECT_EQ(DDX_ValueBox(page, kBox, c, &bounds), kNumberSet);
    EXPECT_EQ(c.GetString(), "50V");
    EXPECT_FALSE(page.red[kBox]);
    page.text[kBox] = "80";
    page.prefix[kBox] = "M";
    EXPECT_EQ(DDX_ValueBox(page, kBox, c, &bounds), kNumberRejected);  // 80 MV: above the page's prefixes
    EXPECT_EQ(c.GetString(), "50V");  // kept as it was
    CNumber::ResetCustomRange();
}

// An owner whose handle layout asks its labels to the left.
class LeftLabelOwner : public CPart {
public:
    int GetHandleLayout(CHandleLayout& layout) override {
        seen = layout.entry[0].pass;
        layout.entry[0].pass = 1;
        return 2;
    }
    int seen = 0;
};

TEST_F(TextStateTest, PlacingALabel) {
    struct Case {
        const char* unit;
        double factor;
        int width;
    };
    const Case unplaced[] = {{" ", 1.0, 32}, {"V", 1.0, 39}, {"Hz", 1.0, 39}, {"V", -2.0, 45}, {" ", -2.0, 38}};
    CPart anchor;
    anchor.bounds = kOwner;
    for (const auto& c : unplaced) {
        CValue v(1.0, c.factor, ' ', c.unit, kPlaceRight, CRect(), 5);
        EXPECT_EQ(v.PlaceBeside(kPlaceRight, &anchor, nullptr, nullptr), kPlaceRight);
        EXPECT_EQ(v.bounds, CRect(141, 108, 141 + c.width, 122)) << c.unit << " " << c.factor;
    }
    // A placed label keeps its width; an owner that lays its labels out on
    // the left turns the side to 3, asked with a record of 5s.
    CValue v(1.0, 1.0, ' ', "Hz", kPlaceRight, kOwner, 5);
    LeftLabelOwner owner;
    owner.bounds = CRect(0, 0, 20, 20);
    EXPECT_EQ(v.PlaceBeside(kPlaceRight, &anchor, &owner, nullptr), kPlaceLeft);
    EXPECT_EQ(owner.seen, 5);
    EXPECT_EQ(v.bounds, CRect(-1 - 48, 3, -1, 17));
    EXPECT_EQ(v.offset, CPoint(48, 0));
    // A plain owner keeps the side.
    CPart plainOwner;
    plainOwner.bounds = kOwner;
    const CPoint shift(0, 10);
    EXPECT_EQ(v.PlaceBeside(kPlaceBelow, nullptr, &plainOwner, &shift), kPlaceBelow);
    EXPECT_EQ(v.bounds, CRect(96, 140, 144, 154));

    CDummyValue dummy(1.0, 1.0, ' ', "V", 5);
    const CRect before = dummy.bounds;
    EXPECT_EQ(dummy.PlaceBeside(kPlaceRight, &anchor, nullptr, nullptr), 4);
    EXPECT_EQ(dummy.bounds, before);
}

// --- Handle steps and the design ---

class ValueInDesignTest : public TextStateTest {
protected:
    void SetUp() override {
        TextStateTest::SetUp();
        RegisterTestPartClasses();
        design_.InitDefaults();
        component_ = NewTestComponent(0, 1, CRect(100, 100, 140, 130));
        design_.AddChild(component_);
        label_ = new CValue(4700.0, 1.0, 'k', " ", kPlaceRight, component_->bounds, 5);
        component_->AppendChild(label_);
        label_->SetCircuit(&design_);
    }
    ScopedTestPartHooks partHooks_;
    CCircuit design_;
    CTestPart* component_ = nullptr;
    CValue* label_ = nullptr;
};

TEST_F(ValueInDesignTest, HandleStepsScaleWhatTheLabelShows) {
    static int runRequest = 0, refreshes = 0;
    runRequest = refreshes = 0;
    GetTextPartHooks().runControl = [](CCircuit*, int request) { runRequest = request; };
    GetTextPartHooks().refreshPropertyBar = [] { ++refreshes; };
    label_->SetControlState(nullptr, 10);
    EXPECT_EQ(label_->GetString(), "2.35k");
    EXPECT_DOUBLE_EQ(label_->number.GetValue(), 4700.0);  // the stored value stays
    EXPECT_EQ(runRequest, 6);
    EXPECT_EQ(refreshes, 1);

    label_->SetControlState(nullptr, 0x30000 | 20);  // only the low 16 bits count
    EXPECT_EQ(label_->number.GetDisplayFactor(), 0.0);
    EXPECT_EQ(label_->GetString(), "0k");
    // Nothing typed but 0 is taken at factor 0.
    EXPECT_EQ(label_->SetFromText("3"), kNumberRejected);
    EXPECT_EQ(label_->SetFromText("0"), kNumberUnchanged);
    EXPECT_DOUBLE_EQ(label_->number.GetValue(), 4700.0);

    label_->SetDisplayFactor(1.0, 0);
    EXPECT_EQ(label_->GetString(), "4.7k");
    EXPECT_EQ(label_->SetPrefixFromText("M"), kNumberSet);
    EXPECT_EQ(label_->GetString(), "4.7M");
}

TEST_F(ValueInDesignTest, MouseAndLockBehaviourGoThroughTheOwner) {
    EXPECT_TRUE(label_->ForwardsClickToParent());
    EXPECT_EQ(label_->OnMouseUp(&design_, 0, 0), 10);
    // A press goes to the owner (a part selects itself and answers 0).
    EXPECT_EQ(label_->OnMouseDown(&design_, 0, 0), 0);
    EXPECT_TRUE(component_->IsSelected());

    // Locked design: the label may change when its owner may.
    design_.ToggleFlags(kFileLocked);
    EXPECT_FALSE(label_->CanChangeValue(&design_));
    component_->options |= kPartMayChangeValueWhenLocked;
    EXPECT_TRUE(label_->CanChangeValue(&design_));

    CFixedValue fixed(1.0, 1.0, ' ', "V", kPlaceRight, kOwner, 5);
    EXPECT_FALSE(fixed.CanChangeValue(nullptr));
    EXPECT_EQ(fixed.OnMouseUp(nullptr, 0, 0), 7);
    CSineValue sine(kOwner);
    EXPECT_EQ(sine.OnMouseUp(nullptr, 0, 0), 1);

    // A label without an owner answers 0.
    CValue loose;
    EXPECT_EQ(loose.OnMouseDown(&design_, 0, 0), 0);
}

TEST_F(ValueInDesignTest, EditingInPlaceShowsTheNumberAlone) {
    UseEditor();
    // A click forwarded to the label opens its editor when one part is selected.
    component_->Select(kDrawNoRedraw);
    label_->OnClickForwarded(0, 0);
    FakeEditor* editor = Editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->GetPlainText(), "4.7");
    // Selected whole: what is typed replaces the number, never adds to it.
    EXPECT_TRUE(editor->wholeTextSelected);
    EXPECT_EQ(editor->limit, 8);
    EXPECT_EQ(&label_->GetRtfData(), &label_->rtf);  // only while opening

    // Each change is only checked (through the owner's text-edit hook):
    // the number stays until the editing ends; a refused one changes
    // nothing at all.
    editor->Type("47");
    EXPECT_TRUE(label_->AcceptsTextEdit(label_));
    EXPECT_DOUBLE_EQ(label_->number.GetValue(), 4700.0);
    EXPECT_EQ(editor->GetPlainText(), "47");  // the editor keeps what was typed
    editor->Type("470000");
    EXPECT_FALSE(label_->AcceptsTextEdit(label_));
    EXPECT_EQ(label_->CommitEdit(), kNumberClamped);
    EXPECT_EQ(label_->GetString(), "4.7k");
    EXPECT_DOUBLE_EQ(label_->number.GetValue(), 4700.0);
    editor->Type("47");

    // Closing takes the typed number and shows the whole label again.
    label_->EditInPlace(false);
    EXPECT_FALSE(editor->IsVisible());
    EXPECT_EQ(label_->GetString(), "47k");
    EXPECT_DOUBLE_EQ(label_->number.GetValue(), 47000.0);
    EXPECT_EQ(label_->rtf.GetSize(), 0u);

    // Handed over to another text, it takes what was typed as well.
    label_->EditInPlace(true);
    Editor()->Type("12");
    CText other;
    other.SetCircuit(&design_);
    other.EditInPlace(true);
    EXPECT_EQ(label_->GetString(), "12k");
}

// The in-place value edit as a user meets it: typed quantities with their
// prefix letters, Enter that keeps a refused text in the editor, Escape
// that brings the value back.
TEST_F(ValueInDesignTest, TypedQuantitiesAreTakenOnlyWhenTheEditingEnds) {
    UseEditor();
    struct Case {
        const char* typed;
        bool taken;
        double value;  // ohms afterwards
        const char* label;
    };
    const Case cases[] = {
        {"330R", true, 330.0, "330"},  {"1M", true, 1e6, "1M"},        {"0.33", true, 330.0, "0.33k"},
        {"22", true, 22000.0, "22k"},  {"2.2 k", true, 2200.0, "2.2k"}, {"10m", true, 0.01, "10m"},
        {"abc", false, 4700.0, "4.7k"}, {"", false, 4700.0, "4.7k"},     {"5x", false, 4700.0, "4.7k"},
        {"1kk", false, 4700.0, "4.7k"}, {"100u", true, 1e-4, "100\u00B5"}, {"5G", false, 4700.0, "4.7k"}, {"470000", false, 4700.0, "4.7k"},
    };
    for (const Case& c : cases) {
        label_->number.SetMantissa(4.7, kPrefixKilo);
        label_->UpdateText(label_->number);
        label_->EditInPlace(true);
        FakeEditor* editor = Editor();
        ASSERT_NE(editor, nullptr);
        editor->Type(c.typed);
        // While typing the design keeps its value.
        EXPECT_EQ(label_->AcceptsTextEdit(label_), c.taken) << c.typed;
        EXPECT_DOUBLE_EQ(label_->number.GetValue(), 4700.0) << c.typed;
        // Enter: a refused text keeps the editor open.
        EXPECT_EQ(GetTextEditorHost().Commit(), c.taken) << c.typed;
        EXPECT_EQ(editor->IsVisible(), !c.taken) << c.typed;
        if (!c.taken) label_->EditInPlace(false);  // focus lost: nothing changes
        EXPECT_DOUBLE_EQ(label_->number.GetValue(), c.value) << c.typed;
        EXPECT_EQ(label_->GetString(), c.label) << c.typed;
    }

    // A value taken on Enter shows in the property bar; a refused one and
    // Escape leave the bar alone.
    static int refreshes = 0;
    refreshes = 0;
    GetTextPartHooks().refreshPropertyBar = [] { ++refreshes; };
    const struct {
        const char* typed;
        int refreshes;
    } bar[] = {{"1M", 1}, {"abc", 0}, {"4.7k", 1}};
    for (const auto& c : bar) {
        refreshes = 0;
        label_->EditInPlace(true);
        Editor()->Type(c.typed);
        GetTextEditorHost().Commit();
        if (Editor()->IsVisible()) label_->EditInPlace(false);
        EXPECT_EQ(refreshes, c.refreshes) << c.typed;
    }

    // Escape brings back the value from before the edit.
    label_->number.SetMantissa(4.7, kPrefixKilo);
    label_->UpdateText(label_->number);
    label_->EditInPlace(true);
    Editor()->Type("1M");
    EXPECT_TRUE(label_->AcceptsTextEdit(label_));
    refreshes = 0;
    GetTextEditorHost().Cancel();
    EXPECT_EQ(refreshes, 0);
    GetTextPartHooks().refreshPropertyBar = nullptr;
    EXPECT_FALSE(Editor()->IsVisible());
    EXPECT_EQ(GetTextEditorHost().Current(), nullptr);
    EXPECT_DOUBLE_EQ(label_->number.GetValue(), 4700.0);
    EXPECT_EQ(label_->GetString(), "4.7k");
}

TEST_F(ValueInDesignTest, SettingTheTextWhileEditedPutsTheBareNumberInTheEditor) {
    UseEditor();
    label_->EditInPlace(true);
    FakeEditor* editor = Editor();
    editor->Type("garbage");
    editor->notificationLog.clear();
    label_->SetMantissa(3.3, kPrefixKilo);
    EXPECT_EQ(editor->GetPlainText(), "3.3");
    EXPECT_EQ(editor->colourAll, 0u);
    EXPECT_EQ(editor->notificationLog, (std::vector<bool>{false, true}));
    EXPECT_EQ(label_->GetString(), "3.3k");
}

TEST_F(ValueInDesignTest, OnlyTheValuePassDrawsALabel) {
    CImageWindow window(300, 200);
    {
        CDisplay scope(&window);
        label_->Draw(0x2);
    }
    int before = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x) before += window.Image().GetPixel(x, y) != kWhite;
    EXPECT_EQ(before, 0);
    {
        CDisplay scope(&window);
        label_->Draw(kDrawValueLabels);
    }
    int after = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x) after += window.Image().GetPixel(x, y) != kWhite;
    EXPECT_GT(after, 0);
}

// --- Stored forms ---

// A value label's fields under a word: the text part in the newest form,
// then the number.
DesignBytes ValueFields(uint16_t version, const std::string& text) {
    DesignBytes b = PartPrefix(version, CRect(141, 108, 173, 122));
    TextFields(b, CPoint(0, 0), kAlignLeftTop, kRtfFormatLockedString, "", text, MakeDefaultTextCharFormat(),
               kTextValueLabel);
    return b;
}

TEST_F(TextStateTest, ValueLabelOfThisVersionRoundTrips) {
    DesignBytes b = ValueFields(kThisFileVersion, "10\xB5" "F");
    b.Number(10e-6, 0xB5, "F", 5);
    CValue v;
    LoadFields(v, b.bytes, kThisFileVersion);
    EXPECT_EQ(v.GetString(), "10\u00B5F");
    EXPECT_EQ(v.number.GetPrefixIndex(), kPrefixMicro);
    EXPECT_EQ(v.number.GetUnit(), "F");
    EXPECT_EQ(StoreFields(v), b.bytes);
}

TEST_F(TextStateTest, ValueLabelFlagsAreExactlyTheLabelsAfterLoading) {
    DesignBytes b = PartPrefix(kThisFileVersion, CRect(0, 0, 32, 14));
    TextFields(b, CPoint(), 0, kRtfFormatLockedString, "", "1k", MakeDefaultTextCharFormat(), 0x2 | 0x200 | 0x80);
    b.Number(1000, 'k', " ", 5);
    CValue v;
    LoadFields(v, b.bytes, kThisFileVersion);
    EXPECT_EQ(v.flags, kTextValueLabel);
}

TEST_F(TextStateTest, ValueLabelBeforeVersion4StoredItsFieldsOneByOne) {
    // Word 3: the oldest text form, then value, factor, prefix and a
    // one-byte unit.
    DesignBytes b = PartPrefix(3, CRect(0, 0, 32, 14));
    b.Str("2.2k").U16(0).U16(0).U16(0);
    b.F64(2200.0).F64(0.5).U8('k').U8('V');
    CValue v;
    LoadFields(v, b.bytes, 3);
    EXPECT_DOUBLE_EQ(v.number.GetValue(), 2200.0);
    EXPECT_DOUBLE_EQ(v.number.GetDisplayFactor(), 0.5);
    EXPECT_EQ(v.number.GetPrefixLetter(), 'k');
    EXPECT_EQ(v.number.GetUnit(), "V");
    EXPECT_EQ(v.number.GetRangeKind(), CNumber::kDefaultRangeKind);
    EXPECT_EQ(v.flags, kTextValueLabel);

    // A zero unit byte is no unit.
    DesignBytes z = PartPrefix(3, CRect(0, 0, 32, 14));
    z.Str("1").U16(0).U16(0).U16(0).F64(1.0).F64(1.0).U8(' ').U8(0);
    CValue none;
    LoadFields(none, z.bytes, 3);
    EXPECT_EQ(none.number.GetUnit(), "");
}

TEST_F(TextStateTest, TheRetiredBigUnitsLabelReadsALongUnit) {
    GetPartRegistry();  // names the retired classes
    // As an object record: the retired class is created as a value label
    // that reads the extra unit string.
    DesignBytes b;
    b.NewClass("CValueBigUnits", 1);
    DesignBytes fields = PartPrefix(3, CRect(0, 0, 32, 14));
    fields.Str("5").U16(0).U16(0).U16(0).F64(5.0).F64(1.0).U8(' ').U8('O').Str("Ohms");
    b.Append(fields.bytes);
    Ctx().fileVersion = 3;
    CArchive ar(b.bytes.data(), b.size());
    std::unique_ptr<CObject> obj(ar.ReadOwnedObject());
    auto* v = dynamic_cast<CValue*>(obj.get());
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->GetRuntimeClass(), RUNTIME_CLASS(CValue));
    EXPECT_EQ(v->number.GetUnit(), "Ohms");
    EXPECT_EQ(ar.BytesLeft(), 0u);

    // The same fields as a plain value label stop after the unit byte.
    CValue plain;
    Bytes shortForm(fields.bytes.begin(), fields.bytes.end() - 5);
    LoadFields(plain, shortForm, 3);
    EXPECT_EQ(plain.number.GetUnit(), "O");
}

TEST_F(TextStateTest, TheFamilyRoundTripsAsObjectRecords) {
    CSineValue sine(kOwner);
    sine.amplitude.Set(2.5, kPrefixNone, "V", 7);
    sine.amplitudeOffset.Set(100, kPrefixMilli, "V", 7);
    sine.phaseOffset = 90.0;
    CDummyValue dummy(3.0, 1.0, ' ', "A", 5);
    CThermValue therm(10000.0, 1.0, 'k', " ", kPlaceLeft, kOwner, 5);
    CFixedValue fixed(1.0, 1.0, ' ', "V", kPlaceLeft, kOwner, 3);
    const CObject* objects[] = {&sine, &dummy, &therm, &fixed};
    const std::pair<const char*, uint16_t> schemas[] = {
        {"CSineValue", 2}, {"CDummyValue", 1}, {"CThermValue", 3}, {"CFixedValue", 3}};
    for (size_t i = 0; i < std::size(objects); ++i) {
        Ctx().fileVersion = kThisFileVersion;
        Bytes first;
        {
            CArchive ar(first);
            ar.WriteObject(objects[i]);
        }
        // The class record carries the class's schema.
        DesignBytes head;
        head.NewClass(schemas[i].first, schemas[i].second);
        ASSERT_GE(first.size(), head.size());
        EXPECT_TRUE(std::equal(head.bytes.begin(), head.bytes.end(), first.begin())) << schemas[i].first;
        CArchive in(first.data(), first.size());
        std::unique_ptr<CObject> copy(in.ReadOwnedObject());
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->GetRuntimeClass(), objects[i]->GetRuntimeClass());
        Bytes second;
        {
            CArchive ar(second);
            ar.WriteObject(copy.get());
        }
        EXPECT_EQ(second, first) << schemas[i].first;
    }
}

TEST_F(TextStateTest, SignalGeneratorLabelInEveryVersion) {
    const CharFormat f = MakeDefaultTextCharFormat();
    // The label's text and number in the word's form.
    auto newest = [&](uint16_t version) {
        DesignBytes b = PartPrefix(version, CRect(0, 0, 56, 14));
        if (version >= 400)
            TextFields(b, CPoint(8, 0), kAlignRightTop, kRtfFormatLockedString, "", "500Hz", f, kTextValueLabel);
        else
            b.Str("500Hz").U16(8).U16(0).U16(kAlignRightTop);
        b.Number(500, ' ', "Hz", 6);
        return b;
    };
    // The newest form: amplitude, offset, phase.
    for (uint16_t version : {uint16_t{0x20BD}, uint16_t{0x10BD}, kThisFileVersion, uint16_t{0x30A0}}) {
        DesignBytes b = newest(version);
        b.Number(2.5, ' ', "V", 7).Number(0.1, 'm', "V", 7).F64(45.0);
        CSineValue s;
        LoadFields(s, b.bytes, version);
        EXPECT_DOUBLE_EQ(s.amplitude.GetValue(), 2.5) << version;
        EXPECT_DOUBLE_EQ(s.amplitudeOffset.GetValue(), 0.1);
        EXPECT_EQ(s.amplitudeOffset.GetPrefixLetter(), 'm');
        EXPECT_DOUBLE_EQ(s.phaseOffset, 45.0);
        if (version == kThisFileVersion) {
            EXPECT_EQ(StoreFields(s), b.bytes);
        }
    }
    // From word 4 up to the newest form: the offset as a double and a unit
    // flag (0 millivolts, 1 volts).
    struct Middle {
        double d;
        int32_t flag;
        double value;
        uint8_t letter;
    };
    const Middle middles[] = {{0.25, 0, 0.25, 'm'}, {1.5, 1, 1.5, ' '}, {7, 0x7FFFFFFF, 7, ' '}};
    for (uint16_t version : {uint16_t{4}, uint16_t{399}, uint16_t{402}, uint16_t{0x20BC}, uint16_t{0x10BC}}) {
        for (const auto& m : middles) {
            DesignBytes b = newest(version);
            b.Number(5, ' ', "", 7).F64(m.d).I32(m.flag).F64(30.0);
            CSineValue s;
            LoadFields(s, b.bytes, version);
            EXPECT_DOUBLE_EQ(s.amplitude.GetValue(), 5.0) << version;
            EXPECT_DOUBLE_EQ(s.amplitudeOffset.GetValue(), m.value) << version << " " << m.flag;
            EXPECT_EQ(s.amplitudeOffset.GetPrefixLetter(), m.letter);
            EXPECT_EQ(s.amplitudeOffset.GetRangeKind(), 7);
            EXPECT_DOUBLE_EQ(s.phaseOffset, 30.0);
        }
    }
}

TEST_F(TextStateTest, SignalGeneratorLabelBeforeVersion4) {
    for (uint16_t version : {uint16_t{2}, uint16_t{3}}) {
        DesignBytes b = PartPrefix(version, CRect(0, 0, 56, 14));
        b.Str("500Hz").U16(0).U16(0).U16(0);
        b.F64(500).F64(1).U8(' ').U8('H');  // the value label's old fields
        b.F64(0.5).F64(0.02).I32(0);        // amplitude and offset in volts, flag 0
        if (version > 2) b.F64(90.0);
        CSineValue s;
        LoadFields(s, b.bytes, version);
        // 0.5 V shows as 500 m.
        double m = 0;
        EXPECT_EQ(s.amplitude.GetMantissa(m), kPrefixMilli);
        EXPECT_DOUBLE_EQ(m, 500.0);
        EXPECT_DOUBLE_EQ(s.amplitude.GetValue(), 0.5);
        EXPECT_EQ(s.amplitude.GetUnit(), "V");
        EXPECT_EQ(s.amplitude.GetRangeKind(), 7);
        EXPECT_DOUBLE_EQ(s.amplitudeOffset.GetValue(), 0.02);
        EXPECT_EQ(s.amplitudeOffset.GetRangeKind(), 7);
        EXPECT_EQ(s.number.GetUnit(), "Hz");
        EXPECT_EQ(s.number.GetRangeKind(), 6);
        EXPECT_DOUBLE_EQ(s.phaseOffset, version > 2 ? 90.0 : 0.0);
    }
}

TEST_F(TextStateTest, SignalGeneratorLabelDefaults) {
    CSineValue s(kOwner);
    EXPECT_EQ(s.GetString(), "500Hz");
    EXPECT_EQ(s.number.GetRangeKind(), 6);
    // Left of the owner, 8 wider on the left, the text where it was.
    EXPECT_EQ(s.bounds, CRect(100 - 1 - 48 - 8, 108, 99, 122));
    EXPECT_EQ(s.offset, CPoint(56, 0));
    EXPECT_DOUBLE_EQ(s.amplitude.GetValue(), 5.0);
    EXPECT_EQ(s.amplitude.GetUnit(), "");
    EXPECT_EQ(s.amplitude.GetRangeKind(), 7);
    EXPECT_EQ(s.amplitudeOffset.GetUnit(), "V");
    EXPECT_DOUBLE_EQ(s.phaseOffset, 0.0);
}

// --- The op-amp supplies ---

TEST_F(TextStateTest, OpampSupplyClickAreasAndPlacement) {
    CPart opamp;
    opamp.bounds = CRect(200, 100, 260, 160);
    COpampSupply s(&opamp);
    EXPECT_EQ(s.GetOwner(), &opamp);
    EXPECT_EQ(s.number.FormatWithUnit(), "9V");
    EXPECT_EQ(s.negativeSupply.FormatWithUnit(), "-9V");
    EXPECT_EQ(s.number.GetRangeKind(), 3);
    EXPECT_EQ(s.negativeSupply.GetRangeKind(), 4);
    ASSERT_NE(s.GetClickArea(0), nullptr);
    ASSERT_NE(s.GetClickArea(1), nullptr);
    EXPECT_EQ(s.GetClickArea(0)->bounds.TopLeft(), CPoint(204, 86));
    EXPECT_EQ(s.GetClickArea(1)->bounds.TopLeft(), CPoint(204, 129));

    EXPECT_EQ(s.PlaceBeside(1, &opamp, nullptr, nullptr), 1);
    EXPECT_EQ(s.GetClickArea(0)->bounds.TopLeft(), CPoint(264, 106));
    EXPECT_EQ(s.GetClickArea(1)->bounds.TopLeft(), CPoint(164, 106));
    CPart other;
    other.bounds = CRect(0, 0, 10, 10);
    EXPECT_EQ(s.PlaceBeside(0, &opamp, &other, nullptr), 0);  // the owner's rectangle
    EXPECT_EQ(s.GetClickArea(0)->bounds.TopLeft(), CPoint(4, -14));

    CHandleLayout layout;
    EXPECT_EQ(s.GetHandleLayout(layout), 2);
    EXPECT_EQ(layout.entry[0].side, 0);
    EXPECT_EQ(layout.entry[1].side, 3);
    EXPECT_EQ(layout.entry[0].pass, 1);
}

TEST_F(TextStateTest, OpampSupplyForgetsAnOwnerThatGoesAway) {
    auto opamp = std::make_unique<CPart>();
    COpampSupply s(opamp.get());
    opamp.reset();
    EXPECT_EQ(s.GetOwner(), nullptr);
}

TEST_F(TextStateTest, OpampSupplyDrawsBothSuppliesAtTheirAreas) {
    CPart opamp;
    opamp.bounds = CRect(100, 60, 160, 120);
    COpampSupply s(&opamp);
    s.PlaceBeside(1, &opamp, nullptr, nullptr);  // the negative one on the left
    CImageWindow window(300, 200);
    {
        CDisplay scope(&window);
        s.Draw(0x4);  // not a value pass
    }
    auto inkIn = [&window](const CRect& r) {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) n += window.Image().GetPixel(x, y) != kWhite;
        return n;
    };
    EXPECT_EQ(inkIn(CRect(0, 0, 300, 200)), 0);
    {
        CDisplay scope(&window);
        s.Draw(kDrawValueLabels);
    }
    EXPECT_GT(inkIn(s.GetClickArea(0)->bounds), 0);
    EXPECT_GT(inkIn(s.GetClickArea(1)->bounds), 0);
    // Right aligned at the second area's right edge: its left part is clear.
    const CRect b = s.GetClickArea(1)->bounds;
    EXPECT_EQ(inkIn(CRect(b.left, b.top, b.left + 8, b.bottom)), 0);
}

TEST_F(TextStateTest, OpampSupplyStoredForms) {
    // Newest: the value label, the negative supply, the owner reference.
    DesignBytes b = PartPrefix(kThisFileVersion, CRect(0, 0, 32, 14));
    TextFields(b, CPoint(), 0, kRtfFormatLockedString, "", "15V", MakeDefaultTextCharFormat(), kTextValueLabel);
    b.Number(15, ' ', "V", 3).Number(-15, ' ', "V", 4).Null();
    COpampSupply s;
    LoadFields(s, b.bytes, kThisFileVersion);
    EXPECT_EQ(s.number.FormatWithUnit(), "15V");
    EXPECT_EQ(s.negativeSupply.FormatWithUnit(), "-15V");
    EXPECT_EQ(s.GetOwner(), nullptr);
    EXPECT_EQ(StoreFields(s), b.bytes);

    // Word 2: the part alone, then the two supplies as words.
    DesignBytes old;
    old.Null().Rect16(CRect(0, 0, 32, 14));
    old.U16(12).U16(12).Null();
    COpampSupply o;
    LoadFields(o, old.bytes, 2);
    EXPECT_EQ(o.number.FormatWithUnit(), "12V");
    EXPECT_EQ(o.negativeSupply.FormatWithUnit(), "-12V");
    EXPECT_EQ(o.number.GetRangeKind(), 3);
    EXPECT_EQ(o.negativeSupply.GetRangeKind(), 4);
}

TEST_F(TextStateTest, OpampSupplyReadsItsOwnerAsAReference) {
    // The op-amp (a plain part here) holds the supply label as its child;
    // the label names the op-amp, which is still being read, as its owner.
    Ctx().fileVersion = kThisFileVersion;
    CPart opamp;
    opamp.bounds = CRect(0, 0, 60, 60);
    auto* supply = new COpampSupply(&opamp);
    opamp.AppendChild(supply);
    Bytes bytes;
    {
        CArchive ar(bytes);
        ar.WriteObject(&opamp);
    }
    CArchive in(bytes.data(), bytes.size());
    std::unique_ptr<CObject> copy(in.ReadOwnedObject());
    auto* part = dynamic_cast<CPart*>(copy.get());
    ASSERT_NE(part, nullptr);
    auto* label = dynamic_cast<COpampSupply*>(part->GetFirstChild());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetOwner(), part);
    ASSERT_NE(label->GetClickArea(1), nullptr);
    EXPECT_EQ(label->GetClickArea(1)->bounds, supply->GetClickArea(1)->bounds);
}

}  // namespace
