// Wires drawn and parts moved with the mouse on real parts: a path joins
// only what it ends on, a press on a wired terminal starts a new wire, and a
// moved part takes its wires along.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <cstdio>
#include <tuple>
#include <vector>

#include "components/electronic/diodes.h"
#include "components/electronic/resistive.h"
#include "components/electronic/sources.h"
#include "core/design_file.h"
#include "core/terminal.h"
#include "view_editing_fixture.h"

namespace {

class ViewWiredParts : public shelltest::ViewEditingFixture {
protected:
    // Adds a part by its command, drops it and leaves nothing selected.
    template <typename T>
    T* AddByCommand(int id, CPoint topLeft) {
        T* part = ViewEditingFixture::AddByCommand<T>(id, topLeft);
        view->DeselectAll(true, true);
        return part;
    }
    static CPoint End(CComponent* c, int i) { return c->GetTerminal(i)->GetFarEnd(); }
    // Every wire's place.
    std::vector<CRect> WirePlaces() {
        std::vector<CRect> out;
        for (CPart* w = Design()->GetGroup(kGroupWires)->firstChild; w; w = w->next) out.push_back(w->bounds);
        std::sort(out.begin(), out.end(), [](const CRect& a, const CRect& b) {
            return std::tie(a.left, a.top, a.right, a.bottom) < std::tie(b.left, b.top, b.right, b.bottom);
        });
        return out;
    }
    // A battery and a resistor side by side, wired top to top and bottom
    // to bottom.
    void BuildLoop() {
        battery = AddByCommand<CBattery>(32772, CPoint(96, 160));
        resistor = AddByCommand<CResistor>(32769, CPoint(320, 160));
        ASSERT_NE(battery, nullptr);
        ASSERT_NE(resistor, nullptr);
        const int top = std::min({End(battery, 0).y, End(battery, 1).y, End(resistor, 0).y, End(resistor, 1).y});
        const int bottom = std::max({End(battery, 0).y, End(battery, 1).y, End(resistor, 0).y, End(resistor, 1).y});
        const auto row = [&](CPoint p) { return p.y == top ? top - 32 : bottom + 32; };
        Connect(End(battery, 0), End(resistor, 0), row(End(battery, 0)));
        Connect(End(battery, 1), End(resistor, 1), row(End(battery, 1)));
        view->DeselectAll(true, true);
        ExpectLoopJoined();
    }
    // Each battery terminal shares its net with the resistor terminal on
    // its side, through wires joined at both terminals.
    void ExpectLoopJoined() {
        for (int i : {0, 1}) {
            EXPECT_EQ(battery->GetTerminal(i)->node, resistor->GetTerminal(i)->node) << i;
            EXPECT_TRUE(battery->GetTerminal(i)->IsConnected()) << i;
            EXPECT_TRUE(resistor->GetTerminal(i)->IsConnected()) << i;
        }
        EXPECT_NE(battery->GetTerminal(0)->node, battery->GetTerminal(1)->node);
    }
    CBattery* battery = nullptr;
    CResistor* resistor = nullptr;
};

// A moved part takes its wires along: they stretch to its terminals' new
// places, the nets stay as they were.
TEST_F(ViewWiredParts, AMovedPartKeepsItsWires) {
    BuildLoop();
    const int wires = WireCount();
    const CPoint from = resistor->bounds.TopLeft();
    const CPoint grip = resistor->bounds.CenterPoint();
    Press(grip);
    Move(grip + CSize(40, 24));
    Move(grip + CSize(80, 48));
    Release(grip + CSize(80, 48));
    EXPECT_EQ(resistor->bounds.TopLeft(), from + CSize(80, 48));
    EXPECT_GE(WireCount(), wires);
    ExpectLoopJoined();
    // The wires reach the terminals where they are now, from outside the
    // part: none runs over its body.
    for (CPart* w = Design()->GetGroup(kGroupWires)->firstChild; w; w = w->next)
        EXPECT_FALSE(w->bounds.Intersects(resistor->bounds))
            << "a wire over the part: " << w->bounds.left << "," << w->bounds.top << "-" << w->bounds.right << ","
            << w->bounds.bottom;
    for (int i : {0, 1}) {
        CWire* link = resistor->GetTerminal(i)->GetFarLink();
        ASSERT_NE(link, nullptr);
        EXPECT_TRUE(link->GetStartPoint() == End(resistor, i) || link->GetEndPoint() == End(resistor, i)) << i;
    }
}

// A part turned where it stands (the property bar's rotate and flip
// buttons, the sheet's rotate keys) keeps its wires: each wire end follows
// its terminal to the terminal's new place and the nets stay as they were.
// The LED is wired at one end only, as a new design's LED often is.
TEST_F(ViewWiredParts, ATurnedPartKeepsItsWires) {
    BuildLoop();
    // The LED stands lower; its wire comes up and in from the side to the
    // resistor's upper end.
    auto* led = AddByCommand<CLED>(32779, CPoint(560, 256));
    ASSERT_NE(led, nullptr);
    ASSERT_GT(End(led, 0).y, End(resistor, 0).y);
    Connect(End(led, 0), End(resistor, 0), End(resistor, 0).y);
    view->DeselectAll(true, true);
    ASSERT_EQ(led->GetTerminal(0)->node, resistor->GetTerminal(0)->node);
    // A part turned back to where it stood is joined as it was: its wires
    // lie exactly where they lay before it was turned.
    const std::vector<CRect> start = WirePlaces();
    const struct {
        const char* how;
        std::function<void()> turn;
        bool asAtStart;
    } turns[] = {
        {"resistor a step on", [&] { resistor->RotateByStep(1); }, false},
        {"resistor a step back", [&] { resistor->RotateByStep(0); }, true},
        {"LED a step on", [&] { led->RotateByStep(1); }, false},
        {"LED a second step", [&] { led->RotateByStep(1); }, false},
        {"LED a third step", [&] { led->RotateByStep(1); }, false},
        {"LED a fourth step", [&] { led->RotateByStep(1); }, false},
        {"resistor a step on again", [&] { resistor->RotateByStep(1); }, false},
        {"LED flipped", [&] { led->FlipByAxis(0); }, false},
    };
    for (const auto& t : turns) {
        SCOPED_TRACE(t.how);
        const int before[2] = {resistor->orientation, led->orientation};
        t.turn();
        EXPECT_TRUE(resistor->orientation != before[0] || led->orientation != before[1]) << "nothing turned";
        EXPECT_TRUE(Design()->ContainsPart(resistor));
        EXPECT_TRUE(Design()->ContainsPart(led));
        ExpectLoopJoined();
        EXPECT_EQ(led->GetTerminal(0)->node, resistor->GetTerminal(0)->node);
        EXPECT_TRUE(led->GetTerminal(0)->IsConnected());
        for (auto [part, i] : {std::pair<CComponent*, int>{resistor, 0}, {resistor, 1}, {led, 0}}) {
            CWire* link = part->GetTerminal(i)->GetFarLink();
            ASSERT_NE(link, nullptr) << i;
            EXPECT_TRUE(link->GetStartPoint() == End(part, i) || link->GetEndPoint() == End(part, i))
                << "the wire does not reach terminal " << i << " at " << End(part, i).x << "," << End(part, i).y;
        }
        if (t.asAtStart) EXPECT_EQ(WirePlaces(), start);
        // No wire is left over: every wire end meets a terminal or another
        // wire.
        for (CPart* p = Design()->GetGroup(kGroupWires)->firstChild; p; p = p->next) {
            auto* w = static_cast<CWire*>(p);
            EXPECT_TRUE(w->GetStartLink() && w->GetEndLink())
                << "a loose wire at " << w->bounds.left << "," << w->bounds.top << "-" << w->bounds.right << ","
                << w->bounds.bottom;
        }
    }
}

// A drag that goes back (Escape, or a drop on another part) leaves the
// wires exactly as they were.
TEST_F(ViewWiredParts, ACancelledMoveLeavesTheWiresAsTheyWere) {
    BuildLoop();
    const std::vector<CRect> places = WirePlaces();
    const CPoint grip = resistor->bounds.CenterPoint();
    Press(grip);
    Move(grip + CSize(80, 48));
    EXPECT_TRUE(view->OnCommand(kCmdCancel));
    EXPECT_EQ(WirePlaces(), places);
    ExpectLoopJoined();

    Press(grip);
    Move(battery->bounds.CenterPoint());
    Release(battery->bounds.CenterPoint());
    EXPECT_EQ(WirePlaces(), places);
    ExpectLoopJoined();
}

// A path drawn on from a release (its end follows the pointer until a
// click) ends with Escape, also when the pointer has not moved since the
// last click; and it ends in its own design, as Escape ends it, when
// another design is shown: no click there goes on with it, and nothing
// half-drawn is left in the first.
TEST_F(ViewWiredParts, ALineBeingDrawnEndsInItsOwnDesign) {
    BuildLoop();
    const CPoint at = End(battery, 0);
    const CPoint aside(at.x - 48, at.y), below(at.x - 48, at.y + 48);
    // From the terminal out to the side, then a click that lays a second
    // leg; the path goes on from there.
    const auto drawTwoLegs = [&] {
        Press(at);
        Move(CPoint(at.x - 16, at.y));
        Move(aside);
        Release(aside);
        ASSERT_NE(Ctx().wireDraw.wire, nullptr) << "the path goes on from the release";
        Move(below);
        Click(below);
        ASSERT_NE(Ctx().wireDraw.wire, nullptr) << "the path goes on from the click";
    };
    const std::vector<uint8_t> before = SaveDesignToBytes(*Design());

    drawTwoLegs();
    EXPECT_TRUE(view->OnCommand(kCmdCancel));
    EXPECT_EQ(Ctx().wireDraw.wire, nullptr) << "Escape where the last click was";
    EXPECT_FALSE(window.HasCapture());
    const std::vector<uint8_t> escaped = SaveDesignToBytes(*Design());
    EXPECT_EQ(escaped, before);
    ExpectLoopJoined();
    view->DeselectAll(true, true);

    drawTwoLegs();
    shelltest::OtherDesign other;
    other.view.OnActivateView(true, &other.view, view.get());
    EXPECT_EQ(Ctx().wireDraw.wire, nullptr);
    EXPECT_FALSE(window.HasCapture());
    EXPECT_EQ(Design()->GetFlags() & kEditSuspends, 0u);
    EXPECT_EQ(SaveDesignToBytes(*Design()), escaped);
    // A click in the other design draws nothing on in this one.
    other.view.OnLButtonDown(0, CPoint(200, 200));
    other.view.OnLButtonUp(0, CPoint(200, 200));
    EXPECT_EQ(SaveDesignToBytes(*Design()), escaped);
    EXPECT_FALSE(other.doc.IsModified());

    view->OnActivateView(true, view.get(), &other.view);
    ExpectLoopJoined();

    // So does Save: the file and the design hold no half-drawn line, and
    // nothing is left to mark the design changed afterwards.
    drawTwoLegs();
    ASSERT_TRUE(doc.OnSaveDocument(Folder() + "/saved.wzn"));
    EXPECT_EQ(Ctx().wireDraw.wire, nullptr);
    EXPECT_EQ(SaveDesignToBytes(*Design()), escaped);
    EXPECT_FALSE(doc.IsModified());
    Click(CPoint(600, 500));
    EXPECT_EQ(SaveDesignToBytes(*Design()), escaped);

    // A new part started from Insert ends the line alike.
    drawTwoLegs();
    ASSERT_TRUE(view->OnCommand(32769));  // a resistor
    EXPECT_EQ(Ctx().wireDraw.wire, nullptr);
    ASSERT_NE(view->GetHeldNewPart(), nullptr);
    EXPECT_TRUE(view->OnCommand(kCmdCancel));
    EXPECT_EQ(view->GetHeldNewPart(), nullptr);
    EXPECT_EQ(SaveDesignToBytes(*Design()), escaped);
    ExpectLoopJoined();
}

// A press on a terminal that already has a wire starts a new wire there,
// wherever near the terminal's end the press lands; the wires already there
// stay where they are.
class PressOnAWiredTerminal : public ViewWiredParts, public ::testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(PressOnAWiredTerminal, StartsANewWire) {
    BuildLoop();
    const CPoint at = End(battery, 0);
    const std::vector<CRect> places = WirePlaces();
    const CPoint press(at.x + GetParam().first, at.y + GetParam().second);
    const CPoint aside(at.x - 48, at.y);
    Press(press);
    Move(CPoint(at.x - 16, at.y));
    Move(aside);
    Release(aside);
    EXPECT_NE(Ctx().wireDraw.wire, nullptr) << "a new wire goes on from the release";
    const std::vector<CRect> now = WirePlaces();
    for (const CRect& r : places)
        EXPECT_NE(std::find(now.begin(), now.end(), r), now.end()) << "a wire moved: " << r.left << "," << r.top;
    EXPECT_GT(now.size(), places.size());
    ExpectLoopJoined();
}

INSTANTIATE_TEST_SUITE_P(NearTheEnd, PressOnAWiredTerminal,
                         ::testing::Values(std::pair(0, 0), std::pair(2, 2), std::pair(-3, 1), std::pair(0, 4),
                                           std::pair(1, -3)));

// A path joins a terminal only where it ends: one whose leg runs on
// across a terminal's free end, or turns there and runs on, is refused (it
// would join, here short, a part the user never aimed at).
TEST_F(ViewWiredParts, APathJoinsATerminalOnlyWhereItEnds) {
    auto* led = AddByCommand<CLED>(32779, CPoint(96, 96));
    battery = AddByCommand<CBattery>(32772, CPoint(320, 160));
    ASSERT_NE(led, nullptr);
    ASSERT_NE(battery, nullptr);
    // The battery stands upright, its upper terminal between the rows of
    // the LED's two ends and level with the LED's lower one.
    const CPoint top = End(led, 0), bottom = End(led, 1), plus = End(battery, 0), minus = End(battery, 1);
    ASSERT_EQ(plus.x, minus.x);
    ASSERT_LT(top.y, plus.y);
    ASSERT_EQ(bottom.y, plus.y);
    ASSERT_LT(plus.y, minus.y);
    const int wires = WireCount();
    const auto expectNothingJoined = [&](const char* what) {
        EXPECT_EQ(Ctx().wireDraw.wire, nullptr) << what;
        EXPECT_EQ(WireCount(), wires) << what;
        EXPECT_FALSE(battery->GetTerminal(0)->IsConnected()) << what;
        EXPECT_FALSE(battery->GetTerminal(1)->IsConnected()) << what;
        EXPECT_NE(battery->GetTerminal(0)->node, battery->GetTerminal(1)->node) << what;
    };
    // Across, then down through the upper terminal's end to the lower one.
    Press(top);
    Move(top + CSize(16, 0));
    Move(minus);
    Release(minus);
    expectNothingJoined("a leg across the upper terminal");
    view->DeselectAll(true, true);
    // Across to the upper terminal's end, turning there down to the lower.
    Press(bottom);
    Move(bottom + CSize(16, 0));
    Move(minus);
    Release(minus);
    expectNothingJoined("a path turning on the upper terminal");
    view->DeselectAll(true, true);
    // Down first, then across: it meets the lower terminal only at its end.
    Press(bottom);
    Move(bottom + CSize(0, 16));
    Move(minus);
    Release(minus);
    EXPECT_EQ(Ctx().wireDraw.wire, nullptr);
    EXPECT_EQ(led->GetTerminal(1)->node, battery->GetTerminal(1)->node);
    EXPECT_TRUE(battery->GetTerminal(1)->IsConnected());
    EXPECT_FALSE(battery->GetTerminal(0)->IsConnected());
    EXPECT_NE(battery->GetTerminal(0)->node, battery->GetTerminal(1)->node);
}

}  // namespace
