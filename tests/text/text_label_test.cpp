// Text labels: a new label, the feedback modes and what a feedback label
// shows, the automatic text, the rescale to the screen's resolution after
// loading, the text box options, the property page, reordering, and the
// stored form of every version.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/circuit.h"
#include "core/part_resize.h"
#include "platform/string_table.h"
#include "question_support.h"
#include "text/rtf/rtf_reader.h"
#include "text/text_label.h"
#include "text_part_support.h"

namespace {

using namespace question_test;
using text_test::Bytes;
using text_test::LoadFields;
using text_test::PartPrefix;
using text_test::StoreFields;

// Makes a remark for a feedback map, which takes over the pointer. Several tests use the key as
// the text too, so that the shown text tells which entry was picked.
std::unique_ptr<CRTFData> Remark(const std::string& text) {
    auto block = std::make_unique<CRTFData>();
    block->SetText(text);
    return block;
}

class TextLabelTest : public QuestionStateTest {};

TEST_F(TextLabelTest, ANewLabelOnADesign) {
    CharFormat font = design_.GetDefaultFont();
    font.SetFaceName("Times New Roman");
    // Heights are in twentieths of a point, so 240 is 12 points.
    font.height = 240;
    design_.SetDefaultFont(font);
    CTextLabel label(&design_);
    EXPECT_EQ(label.GetString(), "Resistor 1");
    EXPECT_TRUE(IsRtfBlock(label.rtf.GetBlock()));
    EXPECT_EQ(RtfPlainText(label.rtf.GetBlock()), "Resistor 1");
    EXPECT_EQ(label.charFormat, font);
    EXPECT_EQ(label.bounds, CRect(0, 0, 140, 22));
    EXPECT_EQ(label.background, kLabelWhite);
    // Multi-line is the only flag a new label starts with; the stored-form test relies on this
    // default for files whose flags lack it.
    EXPECT_EQ(label.flags, uint32_t{kTextMultiLine});
    EXPECT_EQ(label.propertyPageId, kLabelPropertyPage);
    EXPECT_EQ(label.GetLayoutDpi(), 96);
    EXPECT_EQ(label.GetHitClass(), 0x10u);
    // Without a design the fill is the same almost-white.
    EXPECT_EQ(CTextLabel().background, kLabelWhite);
}

TEST_F(TextLabelTest, TheFrameIsTheFirstChildAndMakesTheLabelResizable) {
    auto* label = Add(new CTextLabel(&design_));
    CPartResize* frame = label->GetResizeFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetOwner(), label);
    // The frame copies the label's rectangle; loading and rescaling have to keep the two equal.
    EXPECT_EQ(frame->bounds, label->bounds);
    EXPECT_TRUE(label->IsResizable());
    // Creating the children again keeps the one frame.
    label->CreateDefaultChildren();
    EXPECT_EQ(frame->next, nullptr);
    // The frame's edges and the rectangle both take points.
    EXPECT_TRUE(label->ContainsPoint(CPoint(70, 10)));
    // The rectangle ends at x = 140, so 141 is hit only through the frame's edge, while 150 is
    // beyond both.
    EXPECT_TRUE(label->ContainsPoint(CPoint(141, 10)));
    EXPECT_FALSE(label->ContainsPoint(CPoint(150, 10)));
}

// The modes are decided in a fixed order. The question box flag wins over any key; then a single
// entry whose key contains one of the codes, in exact case, selects that code's mode; any other
// non-empty map means remarks. So "x$USER_ALWAYSy" counts as the code, but "$score_always" is an
// ordinary remark.
TEST_F(TextLabelTest, FeedbackModes) {
    struct Case {
        std::vector<std::string> keys;
        bool questionBox;
        int mode;
    } cases[] = {
        {{}, false, kFeedbackNone},
        {{}, true, kFeedbackQuestionBox},
        {{"$SCORE_ALWAYS"}, true, kFeedbackQuestionBox},
        {{"$SCORE_ALWAYS"}, false, kFeedbackScore},
        {{"x$USER_ALWAYSy"}, false, kFeedbackUserAnswer},
        {{"$CORRECT_ALWAYS"}, false, kFeedbackCorrectAnswer},
        // A code counts only when it stands alone.
        {{"$SCORE_ALWAYS", "Wrong"}, false, kFeedbackRemarks},
        {{"Correct"}, false, kFeedbackRemarks},
        {{"$score_always"}, false, kFeedbackRemarks},
    };
    for (const Case& c : cases) {
        CTextLabel label(&design_);
        for (const std::string& k : c.keys) label.GetFeedbackMap()[k] = Remark(k);
        if (c.questionBox) label.flags |= kTextQuestionBox;
        EXPECT_EQ(label.GetFeedbackMode(), c.mode) << (c.keys.empty() ? "" : c.keys.front());
    }
}

// A question box numbered 3 and a feedback label about question 3.
class FeedbackLabelTest : public TextLabelTest {
protected:
    // The label finds the box's answer through the number 3 they share, not through a pointer. The
    // correct text is "Ohm" with a capital, so that tests can tell the stored spelling from the
    // typed one.
    void SetUp() override {
        TextLabelTest::SetUp();
        box_ = Add(new CTextLabel(&design_));
        box_->flags |= kTextQuestionBox;
        box_->answer.number = 3;
        box_->answer.correctText = "Ohm";
        label_ = Add(new CTextLabel(&design_));
        label_->answer.number = 3;
        label_->rtf.SetText("own text");
    }
    // Sets the block and the string alike, as an edit would leave them, and then updates the
    // question range so that the label sees the new answer.
    void Answer(const std::string& typed) {
        box_->rtf.SetText(typed);
        box_->SetText(typed);
        UpdateQuestionRange(&design_);
    }
    std::string Shown() { return label_->GetDisplayRtf().GetText(); }

    CTextLabel* box_ = nullptr;
    CTextLabel* label_ = nullptr;
};

// The remark is searched in steps: an empty answer takes only a "Nothing" remark, a key equal to
// the answer beats right or wrong, and then comes Correct or Wrong. At each step the plain word is
// preferred to its $ code, and if no key fits the label shows its own text. For example, "KILO" is
// a wrong answer to "Ohm" but still picks "kilo".
TEST_F(FeedbackLabelTest, TheRemarkFollowsTheAnswer) {
    struct Case {
        std::vector<std::string> keys;
        std::string typed;
        std::string shown;
    } cases[] = {
        // No answer: the "Nothing" remark in either spelling, else the text.
        {{"Correct", "Wrong"}, "", "own text"},
        {{"Correct", "Wrong", "Nothing"}, "", "Nothing"},
        {{"Correct", "Wrong", "$NOTHING"}, "", "$NOTHING"},
        {{"$NOTHING", "Nothing"}, "", "Nothing"},
        // A remark keyed by the answer itself, without regard to case.
        {{"K", "Correct", "Wrong"}, "k", "K"},
        {{"kilo", "Correct"}, "KILO", "kilo"},
        // Right and wrong answers.
        {{"Correct", "Wrong"}, "OHM", "Correct"},
        {{"$CORRECT", "$WRONG"}, "ohm", "$CORRECT"},
        {{"$CORRECT", "$WRONG"}, "volt", "$WRONG"},
        {{"Correct", "Wrong", "$WRONG"}, "volt", "Wrong"},
        {{"Correct"}, "volt", "own text"},
    };
    for (const Case& c : cases) {
        // The keys of the previous case must go first, or they would still be candidates in this
        // one.
        ClearFeedbackMap(label_->GetFeedbackMap());
        for (const std::string& k : c.keys) label_->GetFeedbackMap()[k] = Remark(k);
        // Restored for each case so that an expected "own text" does not depend on the case
        // before.
        label_->rtf.SetText("own text");
        Answer(c.typed);
        EXPECT_EQ(Shown(), c.shown) << "typed '" << c.typed << "' with " << c.keys.front();
    }
}

// Each code is tested alone in the map, because beside a second key it would be taken as an
// ordinary remark. The remark's own text, "code", must not appear: the label shows the value the
// code stands for.
TEST_F(FeedbackLabelTest, AlwaysShownAnswersAndScore) {
    label_->GetFeedbackMap()["$USER_ALWAYS"] = Remark("code");
    Answer("  ohm ");
    // The typed "  ohm " is shown without its surrounding blanks.
    EXPECT_EQ(Shown(), "ohm");
    ClearFeedbackMap(label_->GetFeedbackMap());
    label_->GetFeedbackMap()["$CORRECT_ALWAYS"] = Remark("code");
    // Shows the spelling stored in the box, not the typed "ohm".
    EXPECT_EQ(Shown(), "Ohm");
    ClearFeedbackMap(label_->GetFeedbackMap());
    label_->GetFeedbackMap()["$SCORE_ALWAYS"] = Remark("code");
    // The typed "  ohm " scores against "Ohm", so neither case nor outer blanks count.
    EXPECT_EQ(Shown(), "1");
    Answer("volt");
    EXPECT_EQ(Shown(), "0");
    // Without a record for the number the answers are "not answered".
    label_->answer.number = 4;
    for (const char* code : {"$USER_ALWAYS", "$CORRECT_ALWAYS"}) {
        ClearFeedbackMap(label_->GetFeedbackMap());
        label_->GetFeedbackMap()[code] = Remark("code");
        EXPECT_EQ(Shown(), LoadStringResource(kIdsQuestionNotAnswered)) << code;
    }
}

TEST_F(FeedbackLabelTest, AQuestionBoxDrawsItsOwnText) {
    // On a label without the question box flag this key would show the score; the flag takes
    // precedence, so the box shows what was typed.
    box_->GetFeedbackMap()["$SCORE_ALWAYS"] = Remark("code");
    Answer("ohm");
    EXPECT_EQ(box_->GetDisplayRtf().GetText(), "ohm");
}

TEST_F(TextLabelTest, FeedbackLabelsHaveAutomaticTextAndBoxesRecordTheAnswer) {
    CTextLabel label(&design_);
    label.GetFeedbackMap()["Correct"] = Remark("well done");
    // The string given here is dropped: while a label has a feedback mode, its string is the
    // automatic text.
    label.SetText("typed over");
    EXPECT_EQ(label.GetString(), LoadStringResource(kIdsAutomaticText));

    CTextLabel box(&design_);
    box.flags |= kTextQuestionBox;
    box.GetFeedbackMap()["Correct"] = Remark("well done");
    // The box keeps the string exactly as typed and trims only the copy in the answer record, from
    // " \t42 volts\r\n" to "42 volts".
    box.SetText(" \t42 volts\r\n");
    EXPECT_EQ(box.GetString(), " \t42 volts\r\n");
    EXPECT_EQ(box.answer.userAnswer, "42 volts");
}

// Width and height are multiplied by screen / layout while the top left corner stays. From 96 to
// 120, 100 x 22 becomes 125 x 27 (27.5 cut off), so the right edge is 10 + 125 = 135 and the
// bottom 20 + 27 = 47. If either resolution is 0, the rectangle stays and the layout resolution
// becomes 0. In the last case the width would be 30000 * 96, so the edge stops at 32767, the
// largest signed 16-bit value.
TEST_F(TextLabelTest, TheLayoutFollowsTheScreenResolutionAfterLoading) {
    struct Case {
        int layout, screen;
        CRect before, after;
        int layoutAfter;
    } cases[] = {
        {96, 120, {10, 20, 110, 42}, {10, 20, 135, 47}, 120},
        {120, 96, {10, 20, 110, 42}, {10, 20, 90, 37}, 96},
        {96, 96, {-5, 7, 45, 29}, {-5, 7, 45, 29}, 96},
        {0, 120, {10, 20, 110, 42}, {10, 20, 110, 42}, 0},
        {96, 0, {10, 20, 110, 42}, {10, 20, 110, 42}, 0},
        // A damaged resolution cannot make a rectangle the file cannot hold.
        {1, 96, {0, 0, 30000, 22}, {0, 0, 32767, 2112}, 96},
    };
    for (const Case& c : cases) {
        // AfterLoad takes the screen's resolution from the shared drawing context, so it has to be
        // set before the call.
        GetDrawingContext().screenPixelsPerInchY = c.screen;
        auto* label = Add(new CTextLabel(&design_));
        label->bounds = c.before;
        label->layoutResolution = c.layout;
        // A value that must not enter the result: the expected sizes follow from the two
        // resolutions alone, so 100 grows to 125 and not to 300.
        label->layoutScale = 3.0;
        label->AfterLoad(&design_, 0);
        EXPECT_EQ(label->bounds, c.after) << c.layout << " -> " << c.screen;
        EXPECT_EQ(label->GetResizeFrame()->bounds, c.after);
        // The new resolution is kept with the new bounds, so the same rectangle is not scaled
        // again for the same screen.
        EXPECT_EQ(label->layoutResolution, c.layoutAfter);
    }
}

TEST_F(TextLabelTest, TheOptionsDialogSetsModeNumberAndFlags) {
    CTextLabel label(&design_);
    label.flags = kTextMultiLine | kTextNoClickEdit | kTextQuestionBox | kTextBorder;
    label.answer.number = 5;
    label.answer.correctText = "ohm";
    int seenMode = -1, seenBorder = -1, seenNumber = -1;
    // Stands in for the user: the function sees the dialog as the label filled it, changes its
    // fields, and returns true for OK or false for Cancel.
    Log().questionDlg = [&](CQuestionDlg& dlg) {
        seenMode = dlg.mode;
        seenBorder = dlg.border;
        seenNumber = dlg.questionNumber;
        dlg.mode = CQuestionDlg::kModeNormal;
        dlg.border = 0;
        dlg.questionNumber = 6;
        return true;
    };
    ASSERT_TRUE(label.RunOptionsDialog());
    // The dialog opens with the label's current feedback mode, here from the question box flag.
    EXPECT_EQ(seenMode, kFeedbackQuestionBox);
    EXPECT_EQ(seenBorder, 1);
    EXPECT_EQ(seenNumber, 5);
    // Only the question and border bits change.
    EXPECT_EQ(label.flags, uint32_t{kTextMultiLine | kTextNoClickEdit});
    EXPECT_EQ(label.answer.number, 6);
    // Leaving the question mode brings no automatic text, since the label has no remarks.
    EXPECT_EQ(label.GetString(), "Resistor 1");
    // Only a question box offers an answer record, although the label still holds its number 6.
    EXPECT_EQ(label.GetAnswerRecord(), nullptr);

    // Back to a question box; then remarks; then cancelled.
    Log().questionDlg = [](CQuestionDlg& dlg) {
        dlg.mode = CQuestionDlg::kModeUserEnters;
        dlg.correctText = "volt";
        return true;
    };
    ASSERT_TRUE(label.RunOptionsDialog());
    EXPECT_TRUE(label.flags & kTextQuestionBox);
    // The record is the label's own member, not a copy, so it lives only as long as the label.
    EXPECT_EQ(label.GetAnswerRecord(), &label.answer);
    EXPECT_EQ(label.answer.correctText, "volt");

    Log().questionDlg = [](CQuestionDlg& dlg) {
        dlg.mode = CQuestionDlg::kModeRemarks;
        dlg.remarks["Wrong"] = Remark("try again");
        return true;
    };
    ASSERT_TRUE(label.RunOptionsDialog());
    // Choosing remarks has to clear the question flag, because with it set the mode would stay
    // question box whatever the map holds.
    EXPECT_FALSE(label.flags & kTextQuestionBox);
    ASSERT_EQ(label.GetFeedbackMap().count("Wrong"), 1u);
    EXPECT_EQ(label.GetFeedbackMap()["Wrong"]->GetText(), "try again");
    EXPECT_EQ(label.GetString(), LoadStringResource(kIdsAutomaticText));

    // The dialog's fields are changed and then cancelled, which shows that the label takes them
    // over only on OK.
    Log().questionDlg = [](CQuestionDlg& dlg) {
        dlg.mode = CQuestionDlg::kModeNormal;
        return false;
    };
    EXPECT_FALSE(label.RunOptionsDialog());
    EXPECT_EQ(label.GetFeedbackMode(), kFeedbackRemarks);

    // OK with the dialog as it showed changes nothing and records nothing,
    // in each mode; a change is one step.
    for (int mode : {CQuestionDlg::kModeRemarks, CQuestionDlg::kModeUserEnters, CQuestionDlg::kModeNormal}) {
        Log().questionDlg = [mode](CQuestionDlg& dlg) {
            dlg.mode = mode;
            return true;
        };
        // Brings the label into the mode under test. This may itself record a step, so the count
        // is read only afterwards.
        label.RunOptionsDialog();
        const int steps = design_.commitCount;
        Log().questionDlg = [](CQuestionDlg&) { return true; };
        EXPECT_TRUE(label.RunOptionsDialog());
        EXPECT_EQ(design_.commitCount, steps) << "mode " << mode;
        Log().questionDlg = [](CQuestionDlg& dlg) {
            // The border is a change that is possible in each of the modes, so it can serve for
            // all three.
            dlg.border = !dlg.border;
            return true;
        };
        EXPECT_TRUE(label.RunOptionsDialog());
        EXPECT_EQ(design_.commitCount, steps + 1) << "mode " << mode;
    }
}

// The $ codes are the stored form and the plain words the form for the user, so the dialog's keys
// are translated on the way in. The keys arrive sorted, not in the order in which they were added
// above.
TEST_F(TextLabelTest, TheDialogGetsTheRemarksWithTheWordsForTheCodes) {
    CTextLabel label(&design_);
    label.GetFeedbackMap()["$CORRECT"] = Remark("yes");
    label.GetFeedbackMap()["$WRONG"] = Remark("no");
    label.GetFeedbackMap()["$NOTHING"] = Remark("nothing");
    label.GetFeedbackMap()["A"] = Remark("first");
    std::vector<std::string> keys;
    Log().questionDlg = [&](CQuestionDlg& dlg) {
        for (const auto& entry : dlg.remarks) keys.push_back(entry.first);
        // Cancelled, so any change to the label's own map could only come from filling the dialog.
        return false;
    };
    label.RunOptionsDialog();
    EXPECT_EQ(keys, (std::vector<std::string>{"A", "Correct", "Nothing", "Wrong"}));
    // The label's own map keeps its keys.
    EXPECT_EQ(label.GetFeedbackMap().count("$CORRECT"), 1u);
}

TEST_F(TextLabelTest, ThePageStoresPureWhiteAsAlmostWhite) {
    CTextLabel label(&design_);
    struct Case {
        int shown;
        uint32_t stored;
    } cases[] = {{0xFFFFFF, kLabelWhite}, {0x00FF00, 0x00FF00}, {0xFEFEFE, kLabelWhite}};
    // Pure white and 0xFEFEFE both end as kLabelWhite; a real colour such as 0x00FF00 is stored as
    // it is.
    for (const Case& c : cases) {
        // With true the exchange carries values from the page to the label; without it, from the
        // label to the page.
        FakeExchange dx(true);
        dx.ints[kIdLabelBackground] = c.shown;
        dx.checks[kIdLabelBorder] = true;
        label.DoPropertyExchange(dx);
        EXPECT_EQ(label.background, c.stored) << std::hex << c.shown;
        EXPECT_TRUE(label.flags & kTextBorder);
    }
}

TEST_F(TextLabelTest, ThePageTakesTheFormatUnlessAResetIsPending) {
    CharFormat font = MakeDefaultTextCharFormat();
    font.height = 200;
    design_.SetDefaultFont(font);
    CTextLabel label(&design_);
    // The showing direction: the page's fields are filled from the label, which took its font from
    // the design.
    FakeExchange show;
    label.DoPropertyExchange(show);
    EXPECT_EQ(show.texts[kIdLabelFace], "Arial");

    FakeExchange apply(true);
    apply.texts[kIdLabelFace] = "Courier New";
    // The page works in points and the format in twentieths, so "14" becomes 14 * 20 = 280.
    apply.texts[kIdLabelSize] = "14";
    apply.ints[kIdLabelTextColour] = 0x0000FF;
    label.DoPropertyExchange(apply);
    EXPECT_EQ(label.charFormat.GetFaceName(), "Courier New");
    EXPECT_EQ(label.charFormat.height, 280);
    EXPECT_EQ(label.charFormat.colour, 0x0000FFu);

    label.flags |= kTextBorder;
    label.background = 0x123456;
    // A reset changes the label at once, but the page still holds the old entries and would write
    // them back with the next exchange; resetPending prevents that.
    label.OnPropertyCommand(nullptr, kIdLabelReset);
    EXPECT_EQ(label.charFormat, design_.GetDefaultFont());
    EXPECT_EQ(label.background, kLabelWhite);
    EXPECT_FALSE(label.flags & kTextBorder);
    EXPECT_TRUE(label.resetPending);
    apply.ints[kIdLabelBackground] = static_cast<int>(kLabelWhite);
    // This exchange still carries "Courier New" and "14". The pending reset makes the label ignore
    // them once and then clears itself, so later entries on the page count again.
    label.DoPropertyExchange(apply);
    EXPECT_EQ(label.charFormat, design_.GetDefaultFont());
    EXPECT_FALSE(label.resetPending);
}

TEST_F(TextLabelTest, AReleaseAfterAnEditAsksTheViewToResume) {
    auto* label = Add(new CTextLabel(&design_));
    EXPECT_EQ(label->OnMouseUp(&design_, 5, 5), 0);
    // The two releases are at the same point and differ only in this design flag, so the result
    // depends on it and not on the position.
    design_.SetStoredFlags(design_.GetStoredFlags() | kEditSuspends);
    EXPECT_EQ(label->OnMouseUp(&design_, 5, 5), 8);
}

TEST_F(TextLabelTest, APressOpensTheEditorUnlessItResizesOrTheLabelSaysNo) {
    text_test::FakeEditorFactory factory;
    // The host is shared and keeps a pointer to this local factory, so the Reset at the end must
    // be reached before the function returns. For that reason a failed check here should not leave
    // the test early.
    GetTextEditorHost().SetFactory(&factory);
    GetTextPartHooks().findView = &text_test::FindTestView;
    auto* label = Add(new CTextLabel(&design_));
    label->SetBounds(CRect(20, 20, 160, 42));

    // The point is inside the label but away from the frame's handles, so the press counts as a
    // click on the text.
    label->OnMouseDown(&design_, 60, 30);
    EXPECT_TRUE(label->IsEditingText());
    EXPECT_TRUE(label->IsSelected());

    // A press on a handle of the selected label resizes it instead.
    const CPoint handle = label->GetResizeFrame()->GetHandleRect(kHandleRight).CenterPoint();
    // The press lands on a handle of a label that the first press selected; it closes the open
    // editor and starts a resize.
    EXPECT_EQ(label->OnMouseDown(&design_, handle.x, handle.y), 0);
    EXPECT_FALSE(label->IsEditingText());
    // Only the right edge is dragged, from 160 to 200. The label is 22 high, below the frame's
    // minimum, so the bottom moves from 42 to 20 + 24 = 44.
    label->OnMouseDrag(&design_, 200, handle.y);
    // The frame's smallest size (24) also brings the height up.
    EXPECT_EQ(label->bounds, CRect(20, 20, 200, 44));

    label->GetResizeFrame()->OnEditSuspendToggled();
    // The press below is at the same point that opened the editor before, so only this flag can
    // make the difference.
    label->flags |= kTextNoClickEdit;
    label->OnMouseDown(&design_, 60, 30);
    EXPECT_FALSE(label->IsEditingText());
    GetTextEditorHost().Reset();
}

// Without "wholly", half is enough and the limit itself counts: a rectangle starting at x = 50
// holds 50 of the 100 columns and takes the label, one starting at 51 does not. The same goes for
// the height at 10 and 11 of 20. With "wholly" set, the rectangle has to enclose all of the label.
TEST_F(TextLabelTest, ALabelIsInARectangleThatHoldsHalfOfIt) {
    CTextLabel label;
    label.bounds = CRect(0, 0, 100, 20);
    struct Case {
        CRect rect;
        int wholly;
        bool inside;
    } cases[] = {
        {{50, 0, 200, 100}, 0, true},    {{51, 0, 200, 100}, 0, false}, {{-10, 10, 200, 100}, 0, true},
        {{-10, 11, 200, 100}, 0, false}, {{100, 0, 200, 20}, 0, false}, {{-1, -1, 101, 21}, 1, true},
        {{50, 0, 200, 100}, 1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(label.IsInRect(c.rect, c.wholly), c.inside) << c.rect.left << "," << c.rect.top << " " << c.wholly;
}

// --- Reordering ---

TEST_F(TextLabelTest, BringToFrontAndSendToBackMoveSelectedBackgroundParts) {
    auto* a = Add(new CTextLabel(&design_));
    auto* b = Add(new CTextLabel(&design_));
    auto* c = Add(new CTextLabel(&design_));
    // Selected with the labels below, but not a background part, so neither command may move it.
    auto* body = Add(new CPartCircuit);
    auto order = [this] {
        std::vector<CPart*> parts;
        // The first child is the back of the drawing order and the last one the front.
        for (CPart* p = design_.GetGroup(kGroupOthers)->firstChild; p; p = p->next) parts.push_back(p);
        return parts;
    };
    ASSERT_EQ(order(), (std::vector<CPart*>{a, b, c, body}));
    a->selected = b->selected = body->selected = 1;
    // The command goes to one label but acts on every selected one. They are moved singly, a first
    // and then b before it, so their order among themselves is reversed.
    a->OnPropertyCommand(nullptr, kIdSendToBack);
    EXPECT_EQ(order(), (std::vector<CPart*>{b, a, c, body}));
    // Starting from b, a, c, body, first b and then a goes to the end, behind the circuit part.
    a->OnPropertyCommand(nullptr, kIdBringToFront);
    EXPECT_EQ(order(), (std::vector<CPart*>{c, body, b, a}));
    // The marks that kept each part to one move are gone again.
    for (CPart* p : order()) EXPECT_FALSE(p->options & kPartPlaceholder);
    // Parts that may not move stay.
    design_.SetStoredFlags(design_.GetStoredFlags() | kFileLocked);
    a->OnPropertyCommand(nullptr, kIdSendToBack);
    EXPECT_EQ(order(), (std::vector<CPart*>{c, body, b, a}));
}

// --- Stored form ---

struct LabelVersion {
    uint16_t version;
    bool labelFields;  // 400 and later
    bool extraFlags;   // 400 and 401
    // Cannot be told by comparing version numbers: 0x20B1 is higher than 0x10B2 but has no
    // background.
    bool background;
};

// The current version has to stay last, since the round trip test and the damaged count test take
// the final entry as the newest form.
constexpr LabelVersion kVersions[] = {
    {3, false, false, false},      {400, true, true, false},      {401, true, true, false},
    {0x10B1, true, false, false},  {0x10B2, true, false, true},   {0x20B1, true, false, false},
    {kThisFileVersion, true, false, true},
};

const CRect kLabelRect(16, 24, 156, 46);

// Builds the bytes in exactly the order in which a label reads them. A field added in the wrong
// place shifts all that follow, so keep this in step with the label's serialization.
DesignBytes LabelBytes(const LabelVersion& v) {
    DesignBytes b = PartPrefix(v.version, kLabelRect);
    if (!v.labelFields) {
        b.Str("old text").U16(2).U16(3).U16(0);  // text, offset, alignment
        return b;
    }
    b.U16(0).U16(0).U16(0);  // offset, alignment
    text_test::RtfData(b, kRtfFormatPlain, "Q?", "Q?");
    text_test::CharFormatBytes(b, MakeDefaultTextCharFormat());
    // The flags are stored once in each form: as 32 bits here above version 401, or as 16 bits
    // after the layout resolution in 400 and 401.
    if (v.version > 401) b.U32(kTextQuestionBox | kTextMultiLine);
    b.Null();           // the design
    b.U16(120);         // layout resolution
    // This word has no multi-line bit, yet the loaded label must be multi-line, so it is added to
    // the default flags and does not replace them.
    if (v.extraFlags) b.U16(kTextQuestionBox | kTextBorder);
    b.Str("Ohm").Str("ohm").U16(7).U16(0).U16(0);  // answer record
    // The number of remarks, followed by that many pairs of key and text; it must match the
    // entries written below.
    b.U16(2);
    b.Str("Correct");
    text_test::RtfData(b, kRtfFormatPlain, "Yes", "Yes");
    b.Str("Wrong");
    // This form has an empty block and only a string, so the text "No" has to come from the
    // string.
    text_test::RtfData(b, kRtfFormatStringOnly, "", "No");
    if (v.background) b.U32(0x00C0FFEE);
    return b;
}

TEST_F(TextLabelTest, StoredFormOfEveryVersion) {
    for (const LabelVersion& v : kVersions) {
        CTextLabel label;
        // The oldest files make their labels multi-line.
        if (!v.labelFields) label.flags = 0;
        const DesignBytes b = LabelBytes(v);
        LoadFields(label, b.bytes, v.version);
        SCOPED_TRACE(v.version);
        EXPECT_EQ(label.bounds, kLabelRect);
        // The bytes contain no frame, so loading has to provide one with the loaded bounds.
        ASSERT_NE(label.GetResizeFrame(), nullptr);
        EXPECT_EQ(label.GetResizeFrame()->bounds, kLabelRect);
        EXPECT_TRUE(label.flags & kTextMultiLine);
        // A version without the field leaves the label at its default fill.
        EXPECT_EQ(label.background, v.background ? 0x00C0FFEEu : kLabelWhite);
        if (!v.labelFields) {
            EXPECT_EQ(label.GetString(), "old text");
            EXPECT_TRUE(label.GetFeedbackMap().empty());
            // The oldest form ends here; the fields checked below are not in its bytes.
            continue;
        }
        // Still the stored value, with the bounds unscaled: adapting to the screen is the work of
        // AfterLoad, not of reading the fields.
        EXPECT_EQ(label.layoutResolution, 120);
        EXPECT_TRUE(label.flags & kTextQuestionBox);
        EXPECT_EQ(static_cast<bool>(label.flags & kTextBorder), v.extraFlags);
        EXPECT_EQ(label.answer.number, 7);
        EXPECT_EQ(label.answer.correctText, "Ohm");
        EXPECT_EQ(label.answer.userAnswer, "ohm");
        ASSERT_EQ(label.GetFeedbackMap().size(), 2u);
        EXPECT_EQ(label.GetFeedbackMap()["Correct"]->GetText(), "Yes");
        EXPECT_EQ(label.GetFeedbackMap()["Wrong"]->GetText(), "No");
    }
}

// Loads and stores again, and expects the same bytes. This ties the writer to the reader, so a
// field changed on one side only is noticed.
TEST_F(TextLabelTest, TheNewestFormWritesWhatItReads) {
    const DesignBytes b = LabelBytes(kVersions[std::size(kVersions) - 1]);
    CTextLabel label;
    LoadFields(label, b.bytes, kThisFileVersion);
    label.DeleteChildren();  // the fixture holds no frame
    EXPECT_EQ(StoreFields(label), b.bytes);
}

TEST_F(TextLabelTest, ARemarkCountBeyondTheBytesIsRefused) {
    LabelVersion v = kVersions[std::size(kVersions) - 1];
    DesignBytes b = PartPrefix(v.version, kLabelRect);
    b.U16(0).U16(0).U16(0);
    text_test::RtfData(b, kRtfFormatPlain, "Q", "Q");
    text_test::CharFormatBytes(b, MakeDefaultTextCharFormat());
    b.U32(0).Null().U16(96);
    b.Str("").Str("").U16(0).U16(0).U16(0);
    // The data ends right after this count, so the reader runs out of bytes at the first entry and
    // must throw instead of returning a half-filled label.
    b.U16(0xFFFF);  // entries the file does not hold
    CTextLabel label;
    // Serialize is called directly here, so the version that decides which fields are read has to
    // be put into the context by hand.
    Ctx().fileVersion = v.version;
    CArchive ar(b.bytes.data(), b.bytes.size());
    EXPECT_THROW(label.Serialize(ar), CArchiveException);
}

}  // namespace
