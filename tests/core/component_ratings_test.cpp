// Ratings of components, the rating check after each accepted step, the
// destroyed-part marker, and what a component gives back when it goes.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/component.h"
#include "core/context.h"
#include "core/explode.h"
#include "core/terminal.h"
#include "draw_test_util.h"
#include "platform/services.h"
#include "platform/string_table.h"
#include "support/core/net_fixtures.h"
#include "support/core/test_components.h"

namespace {

// The return value and the double are separate results. "MaxI=abc" reports the key as found yet
// leaves the double at -1, so a caller must put its default there before the call and cannot take
// true to mean that a number was read.
TEST(ComponentRatings, ParseRatingMatchesWholeKeysOnly) {
    struct Case {
        const char* text;
        const char* key;
        bool found;
        double value;  // what the double holds afterwards (it starts at -1)
    };
    // Entries may come in any order and be parted by more than one blank, and a blank after the
    // equals sign is skipped, as "MaxI= 2.5" gives 2.5.
    const Case cases[] = {
        {"MaxP=2 MaxV=1200", "MaxV", true, 1200},
        {"MaxP=2 MaxV=1200", "MaxP", true, 2},
        {"MaxRV=400  MaxI=1", "MaxI", true, 1},
        {"MaxI=0.05 MaxRV=1", "MaxRV", true, 1},
        {"MaxVcc1=7 MaxV=5", "MaxV", true, 5},      // not inside "MaxVcc1="
        {"MaxVcc1=7", "MaxV", false, -1},
        {"MaxInput=30", "MaxI", false, -1},         // not inside "MaxInput="
        {"XMaxI=3", "MaxI", false, -1},             // only at the start of a token
        {"MaxI=abc", "MaxI", true, -1},             // found, no number: unchanged
        {"MaxI=", "MaxI", true, -1},
        {"MaxI= 2.5", "MaxI", true, 2.5},
        {"MaxI=+3e-2", "MaxI", true, 0.03},
        {"MaxP=1e30  MaxI=1e30 MaxV=1e30 MaxRV=1e30", "MaxRV", true, 1e30},
        {"Default", "MaxI", false, -1},
        {"", "MaxI", false, -1},
    };
    for (const Case& c : cases) {
        double v = -1;
        EXPECT_EQ(CComponent::ParseRating(c.text, c.key, v), c.found) << c.text << " / " << c.key;
        EXPECT_DOUBLE_EQ(v, c.value) << c.text << " / " << c.key;
    }
}

// MaxRV falls back to whatever MaxV was read from the same text. "MaxV=9" therefore gives 9 for
// both, while "MaxP=2 MaxI=0.1" leaves MaxRV unrated because MaxV is unrated too.
TEST(ComponentRatings, LoadRatingsDefaultsAndReverseVoltage) {
    struct Case {
        const char* text;
        double maxI, maxV, maxP, maxRV;
    };
    const Case cases[] = {
        {"Default", kUnrated, kUnrated, kUnrated, kUnrated},
        {"MaxV=9", kUnrated, 9, kUnrated, 9},  // MaxRV follows MaxV
        {"MaxV=9 MaxRV=0.5", kUnrated, 9, kUnrated, 0.5},
        {"MaxP=2 MaxI=0.1", 0.1, kUnrated, 2, kUnrated},
    };
    for (const Case& c : cases) {
        // A new component for each row keeps a rating loaded by an earlier row from hiding a
        // missing default.
        CComponent part;
        part.LoadRatingsFromText(c.text);
        EXPECT_EQ(part.maxI, c.maxI) << c.text;
        EXPECT_EQ(part.maxV, c.maxV) << c.text;
        EXPECT_EQ(part.maxP, c.maxP) << c.text;
        EXPECT_EQ(part.maxRV, c.maxRV) << c.text;
    }
    CComponent missing;
    missing.LoadRatings(987654);  // no such string: unrated
    EXPECT_EQ(missing.maxV, kUnrated);
}

// A conductance with both terminals wired up in a design.
class RatedPartTest : public ::testing::Test {
protected:
    // The order matters. Attaching creates the terminals, the part is moved to its place next, and
    // the wires come last because each starts at a terminal's far end. The design owns the part
    // once it is added, so the fixture keeps a plain pointer and never deletes it.
    void SetUp() override {
        ResetCoreContext();
        design = NewTestDesign();
        part = new CTestConductance;
        part->AttachToCircuit(design.get());
        part->Offset(CSize(200, 200));
        design->AddChild(part);
        for (CTerminal* t : part->Terminals()) Wire(t);
    }
    // Dropping the design deletes the part as well, so the part pointer must not be used after
    // this.
    void TearDown() override {
        design.reset();
        ResetCoreContext();
    }
    // A short wire joined to the terminal's far end.
    void Wire(CTerminal* t) {
        const CPoint far = t->GetFarEnd();
        // The wire runs 8 units straight out from the part: up for side 0, right for 1, down for 2
        // and left for 3. A side 0 terminal with its far end at (200, 192) gets a wire to (200,
        // 184).
        const CPoint beyond = far + CSize(t->orientation == 1 ? 8 : t->orientation == 3 ? -8 : 0,
                                          t->orientation == 0 ? -8 : t->orientation == 2 ? 8 : 0);
        // The wire starts on a node of its own and takes the terminal's node by being joined.
        CWire* w = AddTestWire(*design, far, beyond, design->AllocateNode());
        w->JoinTo(t, design.get());
    }
    // Writes voltages and currents straight into the terminals, so that AfterSolve can be tested
    // without running a solution. Arguments left out put the second terminal at 0 V and 0 A.
    void Set(double v1, double i1, double v2 = 0, double i2 = 0) {
        part->GetTerminal(0)->SetValue(v1);
        part->GetTerminal(0)->SetCurrent(i1);
        part->GetTerminal(1)->SetValue(v2);
        part->GetTerminal(1)->SetCurrent(i2);
    }
    // The marker sits ahead of the terminals in the child chain. On an intact part the first child
    // is a terminal, so the cast gives null.
    CExplode* Marker() { return dynamic_cast<CExplode*>(part->firstChild); }

    ScriptedUiService ui;
    // Declared after ui, so it is destroyed before the service it points to.
    ServiceScope scope{&ui};
    std::unique_ptr<CCircuit> design;
    CTestConductance* part = nullptr;
};

TEST_F(RatedPartTest, TerminalsAreConnectedToTheirWires) {
    for (CTerminal* t : part->Terminals()) {
        EXPECT_TRUE(t->IsConnected());
        ASSERT_NE(t->GetFarLink(), nullptr);
        EXPECT_EQ(t->GetFarLink()->node, t->node);
    }
    // Numbers 1 and 2 are in use, one for each terminal and its wire. The extra node each wire was
    // given has been handed back by the join.
    EXPECT_EQ(design->GetNextFreeNode(), 3);  // two nets, numbers stay dense
}

// The test value is the first terminal's voltage minus the second's. 4.5 and -4.506 differ by
// +9.006, which destroys with message 10; 0 and 9.006 give -9.006, which is checked against MaxRV
// (here 9, taken from MaxV) and destroys with message 13. A difference of 9.004 survives either
// way, so the tolerance lies between 0.004 and 0.006.
TEST_F(RatedPartTest, VoltageRatingHasItsMarginBothWays) {
    struct Case {
        double v1, v2;
        int message;  // 0: survives
    };
    const Case cases[] = {
        {9.004, 0, 0}, {9.006, 0, 10}, {0, 9.004, 0}, {0, 9.006, 13}, {4.5, -4.506, 10}, {-4.5, 4.504, 0},
    };
    for (const Case& c : cases) {
        // Takes off the marker left by the row before, so that each row starts with an intact
        // part. The first row has none to remove.
        part->RemoveExplosion();
        part->LoadRatingsFromText("MaxV=9");
        Set(c.v1, 0, c.v2, 0);
        part->AfterSolve();
        EXPECT_EQ(part->IsDestroyed(), c.message != 0) << c.v1 << " " << c.v2;
        if (c.message) {
            ASSERT_NE(Marker(), nullptr);
            EXPECT_EQ(Marker()->messageId, c.message);
            EXPECT_EQ(Marker()->unit, 'V');
            EXPECT_DOUBLE_EQ(Marker()->rating, 9);
            // The marker keeps the size of the excess without its sign, so a reverse voltage of
            // -9.006 is stored as 9.006.
            EXPECT_NEAR(Marker()->measured, std::fabs(c.v1 - c.v2), 1e-12);
            EXPECT_EQ(part->power, 0.0);
        }
    }
}

TEST_F(RatedPartTest, CurrentRatingHasItsMargin) {
    part->LoadRatingsFromText("MaxI=1");
    // The destroying row must stay last, because the marker it leaves is examined after the loop.
    for (auto [i, destroyed] : {std::pair{1.0004, false}, {-1.0004, false}, {1.0006, true}}) {
        part->RemoveExplosion();
        Set(0, i, 0, -i);
        part->AfterSolve();
        EXPECT_EQ(part->IsDestroyed(), destroyed) << i;
    }
    ASSERT_NE(Marker(), nullptr);
    EXPECT_EQ(Marker()->messageId, 11);
    EXPECT_EQ(Marker()->unit, 'A');
}

TEST_F(RatedPartTest, PowerMustExceedOnTwoAcceptedStepsInARow) {
    part->LoadRatingsFromText("MaxP=1");
    Set(1.1, 1.0);  // 1.1 W: 10 % over
    part->AfterSolve();
    EXPECT_FALSE(part->IsDestroyed());
    // The first excess only sets the flag and turns on the design's recording. The part lives on
    // and still reports its 1.1 W.
    EXPECT_EQ(part->overPowerPending, 1);
    EXPECT_EQ(design->recording, 1);
    EXPECT_DOUBLE_EQ(part->power, 1.1);
    // A step within the rating clears the pending flag...
    Set(0.5, 1.0);
    part->AfterSolve();
    EXPECT_EQ(part->overPowerPending, 0);
    Set(1.1, 1.0);
    part->AfterSolve();
    EXPECT_FALSE(part->IsDestroyed());
    // ...so only the second excess in a row destroys.
    part->AfterSolve();
    // The terminal values were not touched between the last two calls, so the second one sees the
    // same 1.1 W with the flag already set.
    ASSERT_TRUE(part->IsDestroyed());
    EXPECT_EQ(Marker()->messageId, 12);
    EXPECT_EQ(Marker()->unit, 'W');
    // Destruction clears the power, although the terminals still hold 1.1 V and 1 A.
    EXPECT_EQ(part->power, 0.0);
    EXPECT_TRUE(part->IsExploding());
    EXPECT_EQ(design->explosionHold, 1);
}

// The loose terminal is given 50 V and 5 A, which would break all three ratings if it were
// counted. The part must survive with a power of 0.
TEST_F(RatedPartTest, UnconnectedTerminalsDoNotCount) {
    part->LoadRatingsFromText("MaxV=9 MaxI=1 MaxP=1");
    // The second terminal's wire goes: its far end is free.
    CTerminal* t = part->GetTerminal(1);
    CWire* w = t->GetFarLink();
    // The wire is taken out of the design before it is deleted, and the terminal must then report
    // itself unconnected.
    design->DetachPart(w, 0);
    delete w;
    EXPECT_FALSE(t->IsConnected());
    Set(0, 0, 50, 5);
    part->AfterSolve();
    EXPECT_FALSE(part->IsDestroyed());
    EXPECT_EQ(part->power, 0.0);
}

TEST_F(RatedPartTest, IndestructibleDesignsComputePowerOnly) {
    part->LoadRatingsFromText("MaxV=9 MaxI=1 MaxP=1");
    // The flag is added to the stored ones so that the design's other settings stay as they were.
    design->SetStoredFlags(design->GetStoredFlags() | kIndestructible);
    Set(20, 3, 0, -3);
    // Two steps are needed here: a power excess destroys only on the second in a row, so a single
    // call would not show that the part is spared.
    part->AfterSolve();
    part->AfterSolve();
    EXPECT_FALSE(part->IsDestroyed());
    // Power is the sum of voltage times current over the terminals: 20 x 3 + 0 x -3 = 60.
    EXPECT_DOUBLE_EQ(part->power, 60.0);
    EXPECT_DOUBLE_EQ(part->GetProbeValue(1024, 0, 0), 60.0);
    EXPECT_DOUBLE_EQ(part->GetProbeValue(1, 0, 0), 20.0);
    EXPECT_DOUBLE_EQ(part->GetProbeValue(2, 0, 0), 3.0);
    EXPECT_EQ(part->GetProbeQuantities(0, 0), 3u);
}

TEST_F(RatedPartTest, LogicPartsAreCheckedAgainstTheSupply) {
    part->elementKind = 7;
    part->LoadRatingsFromText("MaxV=7 MaxRV=0.5");
    // minus starts at 1 so that the 0 checked below must have been written by the call.
    double plus = 0, minus = 1;
    EXPECT_EQ(part->GetSupplyVoltage(plus, minus), 1);
    EXPECT_EQ(plus, design->GetLogicSupply());
    EXPECT_EQ(minus, 0.0);
    // For this element kind MaxRV is how far a terminal may rise above the supply. With 0.5
    // allowed, 0.504 over survives and 0.506 over destroys with message 64.
    Set(plus + 0.504, 0, 0, 0);
    part->AfterSolve();
    EXPECT_FALSE(part->IsDestroyed());
    Set(plus + 0.506, 0, 0, 0);
    part->AfterSolve();
    ASSERT_TRUE(part->IsDestroyed());
    EXPECT_EQ(Marker()->messageId, 64);
}

TEST_F(RatedPartTest, ResultsReachTheTerminalsAndTheDestroyedFormOnce) {
    // The array is indexed by node number. Entry 0 stays 0, and the two terminals read entries 1
    // and 2.
    const double values[] = {0, 3.0, 1.0};
    NodeSolution s{values, 3};
    part->GetTerminal(0)->accumulator = 0.25;
    part->ReadTerminalResults(s);
    EXPECT_DOUBLE_EQ(part->GetTerminal(0)->Value(), values[part->GetTerminal(0)->node]);
    EXPECT_DOUBLE_EQ(part->GetTerminal(0)->Current(), 0.25);
    // The accumulated current moves into the terminal's current and the accumulator is emptied, so
    // the next step starts its sum from zero.
    EXPECT_EQ(part->GetTerminal(0)->accumulator, 0.0);
    part->Destroy(12, 9, 10, 'V');
    CTerminal* t = part->GetTerminal(0);
    // The first result after the destruction reports a change and sets ownerDestroyed. The second
    // finds it already set and returns 0.
    EXPECT_EQ(t->AcceptResult(s, true, 0, 1, 2), 3u);
    EXPECT_EQ(t->AcceptResult(s, true, 0, 1, 2), 0u);
    EXPECT_EQ(t->ownerDestroyed, 1);
    EXPECT_FALSE(part->HasInfoAt(0, 0));
    EXPECT_FALSE(part->AcceptsProbeAt(0, 0));
}

TEST_F(RatedPartTest, DescriptionShowsTheCurrentAndPower) {
    part->GetTerminal(0)->SetCurrent(0.0042);
    part->power = 2.5;
    std::string text;
    part->Describe(text, 1, design.get(), 0, 0);
    EXPECT_EQ(text, " 4.20mA, 2.50W");
    // 1500 A does not fit the field, so plus signs stand in for the digits.
    part->GetTerminal(0)->SetCurrent(1500);
    text.clear();
    part->Describe(text, 0, design.get(), 0, 0);
    EXPECT_EQ(text, "++++A");
}

TEST(ComponentNodes, DeletingAComponentLeavesNoGaps) {
    ResetCoreContext();
    auto design = NewTestDesign();
    CTestConductance* a = new CTestConductance;
    a->AttachToCircuit(design.get());
    a->Offset(CSize(100, 100));
    design->AddChild(a);
    CTestConductance* b = new CTestConductance;
    b->AttachToCircuit(design.get());
    b->Offset(CSize(300, 100));
    design->AddChild(b);
    ASSERT_EQ(design->GetNextFreeNode(), 5);
    // The first holds 1 and 2, the second the highest numbers 3 and 4.
    design->DetachPart(a, 0);
    delete a;
    // The second part's nodes 3 and 4 have moved down to 1 and 2, which makes 3 the next free
    // number.
    EXPECT_EQ(design->GetNextFreeNode(), 3);
    EXPECT_EQ(NodesInUse(*design), (std::vector<int>{1, 2}));
    design->DetachPart(b, 0);
    delete b;
    EXPECT_EQ(design->GetNextFreeNode(), 1);
    ResetCoreContext();
}

TEST(ComponentNodes, TearingDownADesignRenumbersNothing) {
    // A design that shares its node numbering with a second one is deleted
    // whole: its components must not hand their numbers back through the
    // shared counter while it goes.
    ResetCoreContext();
    // Declared before the linked design so that it outlives it, since the link is a plain pointer.
    auto other = NewTestDesign();
    other->SetNextFreeNode(7);
    auto design = NewTestDesign();
    design->linkedCircuit = other.get();
    for (int i = 0; i < 3; ++i) {
        auto* c = new CTestConductance;
        c->AttachToCircuit(design.get());
        c->Offset(CSize(100 + 100 * i, 100));
        design->AddChild(c);
    }
    // The counter reads 7 through both designs beforehand, so an unchanged 7 after the deletion
    // shows that no component touched it.
    EXPECT_EQ(design->GetNextFreeNode(), 7);
    EXPECT_EQ(other->GetNextFreeNode(), 7);
    design.reset();
    EXPECT_EQ(other->GetNextFreeNode(), 7);
    ResetCoreContext();
}

// --- The destroyed-part marker ---

TEST(DestroyedPartMarker, AnimationShowsItsFramesThenEnds) {
    ResetCoreContext();
    auto design = NewTestDesign();
    CTestConductance* part = new CTestConductance;
    part->AttachToCircuit(design.get());
    part->Offset(CSize(100, 100));
    design->AddChild(part);
    // A state other than 0, so that the reset checked at the end has something to clear.
    part->displayState = 3;
    part->Destroy(12.5, 9, 10, 'V');
    auto* marker = dynamic_cast<CExplode*>(part->firstChild);
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->bounds, part->bounds);
    std::vector<int> frames;
    int passes = 0;
    // The limit of 20 keeps an animation that never ends from hanging the test; the pass count
    // below would then fail.
    for (; passes < 20; ++passes) {
        marker->Animate(0);
        if (marker->frameCounter > 1) frames.push_back(marker->GetAnimationFrame());
        // While it plays, a click area of the explosion's size sits centred
        // on the part and forwards clicks to the marker.
        if (marker->frameCounter > 1) {
            auto* area = dynamic_cast<CDummyPart*>(marker->firstChild);
            ASSERT_NE(area, nullptr);
            EXPECT_EQ(area->GetTarget(), marker);
            EXPECT_EQ(area->bounds.CenterPoint(), part->bounds.CenterPoint());
        }
        if (!marker->Advance(part, 0)) break;
    }
    EXPECT_EQ(frames, (std::vector<int>{0, 1, 2, 3, 4, 3, 2, 1}));
    EXPECT_EQ(passes, 8);  // the ninth pass ends it
    EXPECT_FALSE(marker->IsExploding());
    // The end of the animation does not repair the part. The marker stays in place with null
    // bounds until RemoveExplosion takes it away.
    EXPECT_TRUE(part->IsDestroyed());
    EXPECT_TRUE(marker->bounds.IsRectNull());
    EXPECT_EQ(marker->firstChild, nullptr);
    EXPECT_EQ(part->displayState, 0);  // the owner was reset
    part->RemoveExplosion();
    EXPECT_FALSE(part->IsDestroyed());
    ResetCoreContext();
}

TEST(DestroyedPartMarker, ReplaceQuestionTextAndAnswers) {
    CExplode marker(nullptr, CRect(0, 0, 10, 10), 12.5, 9, 10, 'V');
    EXPECT_EQ(marker.GetReplaceText(),
              "The peak voltage was 12.5V.\n\nThe maximum rating is 9V.\n\nReplace the destroyed component?");
    // Values are written with five significant digits: 12345678 becomes 1.2346e+07 and 9.0000001
    // becomes 9.
    CExplode big(nullptr, CRect(), 12345678, 9.0000001, 10, 'V');
    EXPECT_NE(big.GetReplaceText().find(" 1.2346e+07V.\n\n"), std::string::npos);
    EXPECT_NE(big.GetReplaceText().find(" 9V.\n\n"), std::string::npos);

    struct Case {
        std::vector<MessageAnswer> answers;
        bool askDelete;
        int result;
        size_t questions;
    };
    // Yes to the first question replaces at once. No leads to the delete question, but only if
    // askDelete is set; without it, No keeps the part.
    const Case cases[] = {
        {{MessageAnswer::Yes}, true, kExplodeReplace, 1},
        {{MessageAnswer::No, MessageAnswer::Yes}, true, kExplodeDelete, 2},
        {{MessageAnswer::No, MessageAnswer::No}, true, kExplodeKeep, 2},
        {{MessageAnswer::No}, false, kExplodeKeep, 1},  // a locked design asks once
    };
    for (const Case& c : cases) {
        ScriptedUiService ui;
        ServiceScope scope(&ui);
        ui.answers = c.answers;
        EXPECT_EQ(marker.AskReplace(c.askDelete, false), c.result);
        // This must stop the test on a mismatch, because the second message is read by index
        // below.
        ASSERT_EQ(ui.messages.size(), c.questions);
        if (c.questions == 2) {
            EXPECT_EQ(ui.messages[1], "Delete the destroyed component?");
        }
    }
    ScriptedUiService ui;
    ServiceScope scope(&ui);
    ui.answers = {MessageAnswer::Yes};
    marker.AskReplace(true, true);
    // The second argument of AskReplace selects the block wording of the first question.
    EXPECT_EQ(ui.messages.at(0), LoadStringResource(kIdsReplaceBlock));
}

// While the questions are open nothing is drawn; afterwards drawing goes on
// where it was, and a pause the caller began is left to the caller.
class DrawingWatchingUi : public ScriptedUiService {
public:
    // Notes the current drawing context at the moment each question opens, then lets the scripted
    // service answer.
    MessageAnswer MessageBox(const std::string& text, MessageStyle style, MessageAnswer defaultAnswer) override {
        contexts.push_back(GetDrawingContext().currentDC);
        return ScriptedUiService::MessageBox(text, style, defaultAnswer);
    }
    std::vector<CDC*> contexts;
};

TEST(DestroyedPartMarker, DrawingPausesWhileTheQuestionsAreOpen) {
    ResetDrawingContext();
    CExplode marker(nullptr, CRect(0, 0, 10, 10), 12.5, 9, 10, 'V');
    {
        draw_test::Canvas canvas(20, 20);
        CDC* drawing = GetDrawingContext().currentDC;
        // Without a context to begin with, the null checks below would pass even if nothing had
        // been paused.
        ASSERT_NE(drawing, nullptr);
        DrawingWatchingUi ui;
        ServiceScope scope(&ui);
        // Two refusals bring up both questions, so the pause is observed during each of them.
        ui.answers = {MessageAnswer::No, MessageAnswer::No};
        EXPECT_EQ(marker.AskReplace(true, false), kExplodeKeep);
        ASSERT_EQ(ui.contexts.size(), 2u);
        EXPECT_EQ(ui.contexts[0], nullptr);
        EXPECT_EQ(ui.contexts[1], nullptr);
        EXPECT_EQ(GetDrawingContext().currentDC, drawing);

        // Pauses nest: AskReplace ends only its own, so the context stays null until the matching
        // ResumeDrawing here brings the canvas back.
        SuspendDrawing();
        ui.answers = {MessageAnswer::Yes};
        EXPECT_EQ(marker.AskReplace(true, false), kExplodeReplace);
        EXPECT_EQ(GetDrawingContext().currentDC, nullptr);
        ResumeDrawing();
        EXPECT_EQ(GetDrawingContext().currentDC, drawing);
    }
    ResetDrawingContext();
}

}  // namespace
