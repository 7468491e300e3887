// Answering the questions of a lesson through the view: each answer, typed
// into a question box or given by a click on an answer button, is one
// recorded step, so that Undo takes back the last answer only and Redo
// brings it back with the score.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "text/picture.h"
#include "text/text_label.h"
#include "text/text_part.h"
#include "view_editing_fixture.h"

namespace {

// What the design holds: the typed answer, whether "A" is chosen, the
// score.
struct State {
    std::string typed;
    bool chosen = false;
    int score = 0;
    bool operator==(const State& o) const = default;
};

std::ostream& operator<<(std::ostream& out, const State& s) {
    return out << "typed \"" << s.typed << "\", A " << (s.chosen ? "chosen" : "not chosen") << ", score " << s.score;
}

class ViewQuestionAnswer : public shelltest::ViewEditingFixture {
protected:
    void SetUp() override {
        ViewEditingFixture::SetUp();
        ASSERT_TRUE(doc.OnOpenDocument(VEXO_SOURCE_DIR "/examples/questions.wzn"));
        view->OnUpdate(1);
        view->OnActivateView(true, view.get(), nullptr);
    }
    CTextLabel* QuestionBox() {
        CPartIterator it(Design());
        while (CPart* p = it.Next())
            if (auto* label = dynamic_cast<CTextLabel*>(p); label && (label->flags & kTextQuestionBox)) return label;
        return nullptr;
    }
    CPicture* Button(const std::string& answer) {
        CPartIterator it(Design());
        while (CPart* p = it.Next())
            if (auto* picture = dynamic_cast<CPicture*>(p); picture && picture->answer.correctText == answer)
                return picture;
        return nullptr;
    }
    State Now() {
        State s;
        if (CTextLabel* box = QuestionBox()) s.typed = box->answer.userAnswer;
        if (CPicture* a = Button("A")) s.chosen = a->answer.chosen != 0;
        s.score = GetDesignScore(Design());
        return s;
    }
};

TEST_F(ViewQuestionAnswer, EachAnswerIsOneStepOfUndoAndRedo) {
    const State none = Now();
    EXPECT_EQ(none, (State{"", false, 0}));
    // 42 typed into the question box: the editor reads the typed text back
    // and closes, as a click elsewhere makes it do.
    CTextLabel* box = QuestionBox();
    ASSERT_NE(box, nullptr);
    box->rtf.SetText("42\n");
    box->OnEditorCommitted();
    const State typed = Now();
    EXPECT_EQ(typed, (State{"42", false, 1}));
    EXPECT_EQ(Enabled(kCmdUndo), 1);

    CPicture* a = Button("A");
    ASSERT_NE(a, nullptr);
    Click(a->bounds.CenterPoint());
    const State both = Now();
    EXPECT_EQ(both, (State{"42", true, 2}));

    ASSERT_TRUE(view->OnCommand(kCmdUndo));
    EXPECT_EQ(Now(), typed) << "Undo takes back the last answer only";
    ASSERT_TRUE(view->OnCommand(kCmdRedo));
    EXPECT_EQ(Now(), both) << "Redo brings it back with the score";
    ASSERT_TRUE(view->OnCommand(kCmdUndo));
    EXPECT_EQ(Now(), typed);
}

}  // namespace
