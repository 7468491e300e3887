// Editing a text on the sheet: opening the shared editor over it, the
// hand-over between texts, refusals, and the editor forgetting texts that
// go away.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/circuit.h"
#include "text/text_part.h"
#include "text_part_support.h"

namespace {

using namespace text_test;

// A text that keeps its block when the editor commits, as text labels do.
class KeepsBlockText : public CText {
public:
    // Stores the string alone and leaves block and format as they are. CText::SetText would turn
    // the string into a plain block, so the RTF read back from the editor would be lost on commit.
    void SetText(std::string_view utf8) override { rtf.SetString(std::string(utf8)); }
};

// Shares one design among the texts of a test. Texts local to a test body are destroyed before
// TearDown resets the host and before design_ goes, so their links to the design stay valid.
class TextEditTest : public TextStateTest {
protected:
    // The base SetUp must run first: it clears the hooks, which would wipe the test view that
    // UseEditor installs.
    void SetUp() override {
        TextStateTest::SetUp();
        UseEditor();
        design_.InitDefaults();
    }
    // SetText is virtual and runs on the finished object, so the type chosen for T decides whether
    // the text also gets a plain block.
    template <class T = CText>
    std::unique_ptr<T> NewText(const CRect& r, std::string_view s) {
        auto t = std::make_unique<T>();
        t->bounds = r;
        t->SetCircuit(&design_);
        t->SetText(s);
        return t;
    }
    CCircuit design_;
};

TEST_F(TextEditTest, OpeningASecondTextCommitsTheFirstAsRtf) {
    auto first = NewText<KeepsBlockText>(CRect(10, 20, 110, 44), "Hello");
    // The override of SetText stored no block, so one is given by hand for the editor to work
    // from.
    first->rtf.SetBlock("Hello", kRtfFormatPlain);
    auto second = NewText(CRect(0, 0, 50, 14), "Other");

    first->EditInPlace(true);
    FakeEditor* editor = Editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(GetTextEditorHost().Current(), first.get());
    EXPECT_TRUE(first->IsEditingText());
    EXPECT_TRUE(first->IsSelected());
    EXPECT_EQ(editor->GetPlainText(), "Hello");
    // Only the window's content changes here; the text keeps "Hello" until a commit.
    editor->Type("Hello world");

    second->EditInPlace(true);
    // The first text read the editor back as RTF before the second loaded.
    EXPECT_EQ(first->rtf.GetFormat(), kRtfFormatRtf);
    EXPECT_TRUE(IsRtfBlock(first->rtf.GetBlock()));
    EXPECT_EQ(RtfPlainText(first->rtf.GetBlock()), "Hello world");
    EXPECT_EQ(first->GetString(), "Hello world");
    EXPECT_FALSE(first->IsEditingText());
    EXPECT_EQ(GetTextEditorHost().Current(), second.get());
    // The window is asked for again because the second opening created a new one through the
    // factory, as the two placements below show.
    EXPECT_EQ(Editor()->GetPlainText(), "Other");
    EXPECT_EQ(factory_.placements.size(), 2u);
}

TEST_F(TextEditTest, APlainTextTakesTheCommittedStringAsItsBlock) {
    auto text = NewText(CRect(0, 0, 60, 14), "abc");
    text->EditInPlace(true);
    Editor()->Type("xyz");
    text->EditInPlace(false);
    // Closing hides the window but keeps it, so it can still be queried here.
    EXPECT_FALSE(Editor()->IsVisible());
    EXPECT_EQ(GetTextEditorHost().Current(), nullptr);
    // CText::SetText makes the string its plain block again.
    EXPECT_EQ(text->rtf.GetFormat(), kRtfFormatPlain);
    EXPECT_EQ(text->rtf.GetBlock(), "xyz");
    EXPECT_EQ(text->GetString(), "xyz");
}

TEST_F(TextEditTest, TheEditorOpensOverTheTextInTheViewsPixels) {
    TestView() = TextViewInfo{1.5, CPoint(10, 20)};
    auto text = NewText(CRect(3, 5, 11, 13), "a");
    text->flags = kTextMultiLine | kTextExtraEditStyle;
    text->background = 0x00FFEEDD;
    text->EditInPlace(true);
    ASSERT_EQ(factory_.placements.size(), 1u);
    const EditorPlacement& p = factory_.placements[0];
    // At zoom 1.5 the edges 3, 5, 11, 13 become 4.5, 7.5, 16.5, 19.5 and truncate to 4, 7, 16, 19.
    // Taking off the scroll afterwards gives (-6, -13, 6, -1). Each product ends in a half, so
    // rounding up would show, and so would subtracting before truncating.
    EXPECT_EQ(p.rect, CRect(4 - 10, 7 - 20, 16 - 10, 19 - 20));  // scaled, truncated, less the scroll
    EXPECT_TRUE(p.multiLine);
    EXPECT_TRUE(p.extraStyle);
    EXPECT_EQ(p.background, 0x00FFEEDDu);
    EXPECT_EQ(p.textLimit, 0);
    // The fake factory copies nothing from the placement, so the colour must also have been set on
    // the window itself.
    EXPECT_EQ(Editor()->background, 0x00FFEEDDu);
    EXPECT_TRUE(Editor()->notifications);
    // The format of height 0 got the default text height on the way.
    EXPECT_EQ(text->charFormat.height, 118);
    // Heights count twentieths of a point, so 118 is 5.9 points.
    EXPECT_DOUBLE_EQ(p.format.sizePoints, 118 / 20.0);
    EXPECT_GT(Editor()->invalidations, 0);
}

TEST_F(TextEditTest, EditingIsRefusedWhereTheTextMayNotChange) {
    struct Case {
        const char* what;
        void (*prepare)(CCircuit&, CText&);
        bool opens;
    };
    const Case cases[] = {
        {"no design", [](CCircuit&, CText& t) { t.SetCircuit(nullptr); }, false},
        {"single-list design", [](CCircuit& d, CText&) { d.singleList = 1; }, false},
        {"double zoom", [](CCircuit& d, CText&) { d.ToggleFlags(kZoomTwice); }, false},
        {"locked design", [](CCircuit& d, CText&) { d.ToggleFlags(kFileLocked); }, false},
        {"locked, value changes enabled",
         [](CCircuit& d, CText& t) {
             // The lock alone refuses editing, as the case before shows; the option on the text
             // lifts that.
             d.ToggleFlags(kFileLocked);
             t.options |= kPartMayChangeValueWhenLocked;
         },
         true},
        {"editable", [](CCircuit&, CText&) {}, true},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh design and text, because ToggleFlags flips bits and would carry
        // over into the next case.
        CCircuit design;
        design.InitDefaults();
        CText text;
        text.bounds = CRect(0, 0, 40, 14);
        text.SetCircuit(&design);
        c.prepare(design, text);
        text.EditInPlace(true);
        EXPECT_EQ(GetTextEditorHost().Current() == &text, c.opens) << c.what;
        EXPECT_EQ(text.IsSelected(), c.opens) << c.what;
        // Ends the edit while the text and its design still exist; both go out of scope with this
        // pass.
        GetTextEditorHost().Close();
    }
    // Without a view the text is only selected.
    GetTextPartHooks().findView = nullptr;
    auto text = NewText(CRect(0, 0, 40, 14), "x");
    text->EditInPlace(true);
    EXPECT_EQ(GetTextEditorHost().Current(), nullptr);
    EXPECT_TRUE(text->IsSelected());
}

TEST_F(TextEditTest, APendingTextChangeIsMarkedFirst) {
    // Static, so that the captureless lambda can count in it; it is zeroed below because a
    // repeated run would keep the old count.
    static int marked = 0;
    marked = 0;
    GetTextPartHooks().markModified = [](CCircuit*) { ++marked; };
    auto text = NewText(CRect(0, 0, 40, 14), "x");
    text->EditInPlace(true);
    EXPECT_EQ(marked, 0);
    design_.pendingChange = 1;
    text->EditInPlace(false);
    EXPECT_EQ(marked, 1);
}

TEST_F(TextEditTest, OnlyTheEditedTextsOwnEventsCloseTheEditor) {
    auto edited = NewText(CRect(0, 0, 40, 14), "a");
    auto other = NewText(CRect(0, 20, 40, 34), "b");
    edited->EditInPlace(true);
    other->Select(kDrawNoRedraw);
    other->Deselect(kDrawNoRedraw);
    other->OnRemoved();
    other->OnEditLockChanged(1);
    EXPECT_TRUE(edited->IsEditingText());

    edited->OnEditLockChanged(0);  // unlocking changes nothing
    EXPECT_TRUE(edited->IsEditingText());
    edited->OnEditLockChanged(1);
    EXPECT_FALSE(edited->IsEditingText());

    // OnEditLockChanged only notified the text. The design's own lock flag was never set, so
    // editing can start again.
    edited->EditInPlace(true);
    edited->Deselect(kDrawNoRedraw);
    EXPECT_FALSE(edited->IsEditingText());
    EXPECT_FALSE(edited->IsSelected());

    // A zoom change closes the editor.
    edited->EditInPlace(true);
    // The zoom is toggled after opening, since a doubled zoom would refuse the edit. NotifyView
    // then lets the text notice the change.
    design_.ToggleFlags(kZoomTwice);
    edited->NotifyView(0, nullptr);
    EXPECT_FALSE(edited->IsEditingText());
}

TEST_F(TextEditTest, ATextThatGoesAwayIsForgottenEvenWhileTheEditorIsHidden) {
    auto text = NewText(CRect(0, 0, 40, 14), "a");
    text->EditInPlace(true);
    // Hides the window behind the host's back, so the host still holds the text.
    Editor()->Hide();
    EXPECT_FALSE(text->IsEditingText());  // attached, but not visible
    EXPECT_EQ(GetTextEditorHost().Current(), text.get());
    // The text must detach itself by asking who is current, not whether it is being edited:
    // IsEditingText is already false, and relying on it would leave the host a dangling pointer.
    text.reset();
    EXPECT_EQ(GetTextEditorHost().Current(), nullptr);
    // Nothing of the gone text is touched when the editor closes.
    GetTextEditorHost().Close();
}

TEST_F(TextEditTest, TheFormatGoesToTheEditorByTheKindOfBlock) {
    auto text = NewText(CRect(0, 0, 40, 14), "a");
    text->EditInPlace(true);
    FakeEditor* editor = Editor();
    // Opening may already have set formats, so the checks count from here.
    const int defaults = editor->defaultFormats, selections = editor->selectionFormats;
    CRTFData rtf;
    rtf.SetBlock("{\\rtf1 x}", kRtfFormatRtf);
    text->ApplyCharFormat(*editor, &rtf);
    EXPECT_EQ(editor->selectionFormats, selections + 1);
    CRTFData empty;
    // RTF by format but without a block: this takes the default format, like plain text, so the
    // format code alone does not decide.
    empty.SetFormat(kRtfFormatRtf);
    text->ApplyCharFormat(*editor, &empty);
    CRTFData plain;
    plain.SetText("p");
    text->ApplyCharFormat(*editor, &plain);
    EXPECT_EQ(editor->defaultFormats, defaults + 2);
    EXPECT_EQ(editor->selectionFormats, selections + 1);

    // An RTF block goes in as RTF.
    text->EditInPlace(false);
    // Set only after the close, because that commit makes the string a plain block and would
    // overwrite this one.
    text->rtf.SetBlock("{\\rtf1 {\\b bold}\\par }", kRtfFormatRtf);
    text->EditInPlace(true);
    EXPECT_TRUE(Editor()->loadedRtf);
    EXPECT_EQ(Editor()->GetPlainText(), "bold");
}

}  // namespace
