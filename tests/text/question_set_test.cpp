// The question set of a design at work: numbering the question parts of a
// master and its followers, the messages about clashing numbers, scoring,
// the results dialog and the documents that share an answer file.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <memory>
#include <string>
#include <vector>

#include "core/circuit.h"
#include "platform/string_table.h"
#include "question_support.h"
#include "text/picture.h"
#include "text/text_label.h"
#include "text_part_support.h"

namespace {

using namespace question_test;

// Adds question parts to a design and builds the message texts the tests expect. The design owns
// the parts it is given, so a test that deletes one takes it out with RemoveChild first.
class QuestionSetTest : public QuestionStateTest {
protected:
    // The flag, number and texts are set before the part joins the design, so it is complete when
    // AttachToCircuit runs.
    CTextLabel* Box(CCircuit& design, int number, const std::string& correct = "x", const std::string& typed = "") {
        auto* box = new CTextLabel(&design);
        box->flags |= kTextQuestionBox;
        box->answer.number = number;
        box->answer.correctText = correct;
        box->answer.userAnswer = typed;
        design.AddChild(box);
        box->AttachToCircuit(&design);
        return box;
    }
    // Sets the circuit pointer directly and makes no AttachToCircuit call, unlike Box.
    CPicture* Picture(CCircuit& design, int number, int kind) {
        auto* p = new CPicture;
        p->circuit = &design;
        p->answer.number = number;
        p->answer.kind = kind;
        design.AddChild(p);
        return p;
    }
    // The number follows the resource text directly, with no separator added here.
    std::string Message(int id, int number) { return fmt::format("{}{}", LoadStringResource(id), number); }
};

TEST_F(QuestionSetTest, NumbersSizeTheTableAndGapsStayEmpty) {
    Box(design_, 1);
    Box(design_, 2);
    CTextLabel* five = Box(design_, 5);
    // A plain label and a feedback label have no record in the table.
    CTextLabel* plain = Box(design_, 3);
    plain->flags &= ~kTextQuestionBox;
    UpdateQuestionRange(&design_);
    CQuestionRange& range = design_.GetQuestionRange();
    // The highest number sizes the table, not the count of boxes: 1, 2 and 5 give five slots, of
    // which 3 and 4 are empty. So the score below has a total of 5 but only 3 in the table.
    EXPECT_EQ(range.GetHighestNumber(), 5);
    EXPECT_EQ(range.GetTableLength(), 5u);
    EXPECT_EQ(range.GetAnswer(5), &five->answer);
    EXPECT_EQ(five->answer.GetOwner(), &range);
    EXPECT_EQ(range.GetAnswer(3), nullptr);
    EXPECT_EQ(range.GetAnswer(4), nullptr);
    EXPECT_EQ(range.GetAnswer(0), nullptr);
    EXPECT_EQ(range.GetAnswer(6), nullptr);
    CQuestionScore score;
    range.Score(score);
    EXPECT_EQ(score.total, 5);
    EXPECT_EQ(score.inTable, 3);
    EXPECT_TRUE(ui_.messages.empty());

    // Renumbering after a part went away shrinks the table.
    design_.RemoveChild(five);
    delete five;
    UpdateQuestionRange(&design_);
    EXPECT_EQ(range.GetTableLength(), 2u);
}

TEST_F(QuestionSetTest, SwitchingBetweenEditingAndRunningRenumbers) {
    Box(design_, 1);
    CTextLabel* four = Box(design_, 4);
    // There is no call of UpdateQuestionRange here: the switch itself has to number the parts.
    design_.ToggleEditSuspend(false);
    CQuestionRange& range = design_.GetQuestionRange();
    EXPECT_EQ(range.GetTableLength(), 4u);
    EXPECT_EQ(range.GetAnswer(4), &four->answer);
}

TEST_F(QuestionSetTest, NumbersBeyondThoseInUseStayOutOfTheTable) {
    Box(design_, 65535);
    CTextLabel* two = Box(design_, 2);
    UpdateQuestionRange(&design_);
    CQuestionRange& range = design_.GetQuestionRange();
    // The box numbered 65535 stretches the table to its upper limit but gets no slot, so the score
    // finds just the record of question 2.
    EXPECT_EQ(range.GetTableLength(), size_t{kMaxQuestionNumber});
    EXPECT_EQ(range.GetAnswer(2), &two->answer);
    CQuestionScore score;
    range.Score(score);
    EXPECT_EQ(score.inTable, 1);
}

TEST_F(QuestionSetTest, ScoringComparesWithoutRegardToCase) {
    Box(design_, 1, "Ohm", "OHM");
    Box(design_, 2, "Ohm", "ohm ");
    Box(design_, 3, "Ohm", "");
    UpdateQuestionRange(&design_);
    CQuestionScore score;
    design_.GetQuestionRange().Score(score);
    // "OHM" matches; "ohm " counts as answered, but its trailing space makes it wrong; the empty
    // text is neither. GetDesignScore gives the number of correct answers.
    EXPECT_EQ(score.correct, 1);
    EXPECT_EQ(score.answered, 2);
    EXPECT_EQ(GetDesignScore(&design_), 1);
}

TEST_F(QuestionSetTest, TwoCorrectPicturesOfOneNumber) {
    CPicture* first = Picture(design_, 4, CQuestionAnswer::kCorrectPicture);
    CPicture* second = Picture(design_, 4, CQuestionAnswer::kCorrectPicture);
    Picture(design_, 4, CQuestionAnswer::kPicture);
    UpdateQuestionRange(&design_);
    // The picture added first keeps the number. The second is turned into a plain kPicture, and
    // the third, which is one already, causes no message.
    EXPECT_EQ(design_.GetQuestionRange().GetAnswer(4), &first->answer);
    EXPECT_EQ(second->answer.kind, CQuestionAnswer::kPicture);
    EXPECT_EQ(ui_.messages, (std::vector<std::string>{Message(kIdsTwoCorrectPictures, 4)}));
    // The demoted picture is quiet from now on.
    UpdateQuestionRange(&design_);
    EXPECT_EQ(ui_.messages.size(), 1u);
    // A correct picture counts as answered from the start.
    CQuestionScore score;
    design_.GetQuestionRange().Score(score);
    EXPECT_EQ(score.answered, 1);
    // Answered does not mean correct: nothing here has chosen the picture.
    EXPECT_EQ(score.correct, 0);
}

TEST_F(QuestionSetTest, OneMessageForClashingNumbers) {
    CTextLabel* a = Box(design_, 3);
    Box(design_, 3);
    Box(design_, 7);
    Box(design_, 7);
    UpdateQuestionRange(&design_);
    // Both 3 and 7 clash, yet one numbering run shows a single message, for the first clash. The
    // box added first keeps the slot.
    EXPECT_EQ(ui_.messages, (std::vector<std::string>{Message(kIdsDuplicateQuestion, 3)}));
    EXPECT_EQ(design_.GetQuestionRange().GetAnswer(3), &a->answer);
    // A question box and a correct picture clash like two boxes.
    ui_.messages.clear();
    Picture(design_, 3, CQuestionAnswer::kCorrectPicture);
    UpdateQuestionRange(&design_);
    EXPECT_EQ(ui_.messages, (std::vector<std::string>{Message(kIdsDuplicateQuestion, 3)}));
}

TEST_F(QuestionSetTest, AFollowerShowsTheScoreOfItsMaster) {
    CCircuit follower;
    follower.InitDefaults();
    CQuestionRange& own = follower.GetQuestionRange();
    own.SetFollower(true);
    own.AddLink(&design_.GetQuestionRange());

    Box(design_, 1, "a", "a");
    CTextLabel* theirs = Box(follower, 2, "b", "b");
    Box(follower, 1, "c", "c");  // clashes with the master's question 1
    // Numbering started from the follower fills the table of its master, with the parts of both
    // designs.
    UpdateQuestionRange(&follower);
    CQuestionRange& master = design_.GetQuestionRange();
    EXPECT_EQ(master.GetAnswer(2), &theirs->answer);
    // Question 1 of the master and question 2 of the follower are correct. The clashing box is
    // right as well, but has no slot; if it counted, the score would be 3.
    EXPECT_EQ(GetDesignScore(&follower), 2);
    EXPECT_EQ(GetDesignScore(&design_), 2);
    // The follower's own table is never numbered.
    EXPECT_EQ(own.GetTableLength(), 0u);
    EXPECT_EQ(ui_.messages, (std::vector<std::string>{Message(kIdsDuplicateQuestion, 1)}));

    // A feedback label of the follower finds the record in the master.
    CTextLabel shows(&follower);
    shows.answer.number = 2;
    shows.GetFeedbackMap()["$USER_ALWAYS"] = std::make_unique<CRTFData>();
    shows.rtf.SetText("x");
    EXPECT_EQ(shows.GetDisplayRtf().GetText(), "b");

    // Without its master a follower has no score.
    own.ClearLinks();
    EXPECT_EQ(GetDesignScore(&follower), 0);
    // Makes sure the master does not list the follower's range when the follower is destroyed at
    // the end of the test, before design_.
    master.RemoveLink(&own);
}

TEST_F(QuestionSetTest, ResultsAndLinkedDocuments) {
    CCircuit follower;
    follower.InitDefaults();
    follower.GetQuestionRange().SetFollower(true);
    follower.GetQuestionRange().AddLink(&design_.GetQuestionRange());
    Box(design_, 1, "a", "a");
    Box(design_, 3, "a", "b");
    Box(follower, 2, "a", "");
    // Started from the master this time; the follower's question 2 still gets its place between 1
    // and 3.
    UpdateQuestionRange(&design_);
    // ShowResults both returns the score and hands the dialog to the recording hook, which keeps a
    // copy in the log.
    const CQuestionScore score = design_.GetQuestionRange().ShowResults();
    ASSERT_EQ(Log().results.size(), 1u);
    const CQuestionResultsDlg& shown = Log().results[0];
    EXPECT_EQ(shown.total, 3);
    EXPECT_EQ(shown.inMemory, 3);
    // Questions 1 and 3 have typed text and only 1 is right. The two open files are the master and
    // its one follower.
    EXPECT_EQ(shown.answered, 2);
    EXPECT_EQ(shown.correct, 1);
    EXPECT_EQ(shown.filesOpen, 2);
    EXPECT_EQ(score.correct, 1);

    // Null spares no document: the follower is closed first and the master last. Naming the
    // follower, as below, leaves that one open.
    design_.GetQuestionRange().CloseLinkedDocuments(nullptr);
    EXPECT_EQ(Log().closed, (std::vector<CCircuit*>{&follower, &design_}));
    Log().closed.clear();
    design_.GetQuestionRange().CloseLinkedDocuments(&follower);
    EXPECT_EQ(Log().closed, (std::vector<CCircuit*>{&design_}));
}

TEST_F(QuestionSetTest, RecordsLeaveTheTableWithTheirPart) {
    CTextLabel* box = Box(design_, 2);
    UpdateQuestionRange(&design_);
    CQuestionRange& range = design_.GetQuestionRange();
    ASSERT_EQ(range.GetAnswer(2), &box->answer);
    design_.RemoveChild(box);
    delete box;
    // No numbering has run since the part was deleted, so the record must have cleared its own
    // slot on destruction; otherwise the table would keep a pointer to freed memory.
    EXPECT_EQ(range.GetAnswer(2), nullptr);
    CQuestionScore score;
    range.Score(score);
    EXPECT_EQ(score.inTable, 0);
}

}  // namespace
