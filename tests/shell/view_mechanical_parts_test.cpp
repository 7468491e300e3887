// Mechanical parts from the Parts page join as the shipped designs' parts
// do: shaft to shaft, end to end, through a link of their own kind. A
// press on or beside a shaft's short stub draws a link from its end; a
// part let go with its shaft's end on another shaft's end joins there;
// the status bar says how shafts join; the saved design turns.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "../export/xml_check.h"
#include "components/mechanical/electromech.h"
#include "components/mechanical/gears.h"
#include "components/mechanical/rotating.h"
#include "core/terminal.h"
#include "platform/string_table.h"
#include "support/electronic/electronic_designs.h"
#include "view_editing_fixture.h"

namespace {

constexpr int kCmdConstantSpeedMotor = 33914;
constexpr int kCmdMotor = 33907;
constexpr int kCmdGears = 33921;
constexpr int kCmdChain = 33910;
constexpr int kIdsShaftJoin = 63090;
constexpr int kIdsIdle = 57345;
constexpr int kIdsDropOverlap = 63080;
// Shafts of the gear drives: each wheel's twice, the second of each pair
// carrying the wheel.
constexpr int kSecondUpper = 0;
constexpr int kFirstLower = 2;
constexpr int kSecondLower = 3;
constexpr int kMotorEMShaft = 2;

class ViewMechanicalParts : public shelltest::ViewEditingFixture {
protected:
    // A new part from the Parts page, let go with its top-left at the point.
    template <typename T>
    T* Add(int id, CPoint topLeft) {
        T* part = AddByCommand<T>(id, topLeft);
        view->DeselectAll(true, true);
        return part;
    }
    // A new part from the Parts page, let go where the end of its shaft
    // `shaft` meets the point.
    CComponent* AddWithShaftAt(int id, int shaft, CPoint end, CSize off = CSize(0, 0)) {
        EXPECT_TRUE(view->OnCommand(id));
        CCircuit* holder = view->GetSelection();
        auto* part = holder ? dynamic_cast<CComponent*>(holder->GetFirstPart()) : nullptr;
        if (!part || !part->GetTerminal(shaft)) return nullptr;
        const CPoint now = part->GetTerminal(shaft)->GetFarEnd();
        const CPoint placing = view->DeviceToLogical(CPoint(0, 8));
        const CPoint to = placing + CSize(end.x - now.x + off.cx, end.y - now.y + off.cy);
        Move(to);
        Click(to);
        return part;
    }
    static CTerminal* Shaft(CComponent* part, int i) { return part->GetTerminal(i); }
    static bool Joined(CTerminal* a, CTerminal* b) {
        return a->node == b->node && a->node != 0 && a->IsConnected() && b->IsConnected();
    }
    bool StatusSaid(int id) {
        return std::find(ui.status.begin(), ui.status.end(), LoadStringResource(id)) != ui.status.end();
    }
    // Draws a link from the press point to the end of `to` in one drag,
    // through the middle of the way.
    void DrawLink(CPoint press, CPoint to) {
        Press(press);
        Move(CPoint((press.x + to.x) / 2, (press.y + to.y) / 2));
        Move(to);
        Release(to);
    }
    std::string SaveAs(const char* name) {
        char folder[] = "/tmp/vexo-mech-XXXXXX";
        if (!::mkdtemp(folder)) return std::string();
        const std::string path = std::string(folder) + "/" + name;
        EXPECT_TRUE(doc.OnSaveDocument(path));
        return path;
    }
};

// Where on a shaft the press lands, from its end: on the end, on the stub,
// on the part's picture where the stub leaves it, just past the end.
struct GripCase {
    const char* name;
    CSize fromEnd;
    CSize letGo{0, 0};  // where the link is let go, from the end it joins
};

class ShaftGrip : public ViewMechanicalParts, public ::testing::WithParamInterface<GripCase> {};

// A new motor, a new pair of cogs and a new chain: a drag from the motor's
// shaft draws a link to the cogs' first shaft, a drag from the cogs' last
// shaft one to the chain's first; the links are stored, and the motor
// turns the cogs and the chain in their ratios.
TEST_P(ShaftGrip, ADragFromAShaftLinksItToAnotherShaft) {
    auto* gears = Add<CTwoCogs>(kCmdGears, CPoint(296, 296));
    ASSERT_NE(gears, nullptr);
    // The motor's shaft rises to the up-right; the cogs' first shaft falls
    // to the down-left: a diagonal link of 96 joins them.
    const CPoint cogEnd = Shaft(gears, kFirstLower)->GetFarEnd();
    auto* motor = Add<CVelSource>(kCmdConstantSpeedMotor, CPoint(0, 0) + CSize(cogEnd.x - 96 - 28, cogEnd.y + 96 + 4));
    ASSERT_NE(motor, nullptr);
    const CPoint motorEnd = Shaft(motor, 0)->GetFarEnd();
    ASSERT_EQ(motorEnd, cogEnd + CSize(-96, 96)) << "the layout of the test";
    const CPoint gearsOut = Shaft(gears, kSecondUpper)->GetFarEnd();
    // The chain's first shaft ends 64 up and right of the cogs' last.
    auto* chain = dynamic_cast<CChain*>(AddWithShaftAt(kCmdChain, kFirstLower, gearsOut + CSize(64, -64)));
    ASSERT_NE(chain, nullptr);
    view->DeselectAll(true, true);
    ASSERT_EQ(Shaft(chain, kFirstLower)->GetFarEnd(), gearsOut + CSize(64, -64)) << "the layout of the test";
    const CRect motorPlace = motor->bounds;
    ui.status.clear();

    DrawLink(motorEnd + GetParam().fromEnd, cogEnd + GetParam().letGo);
    EXPECT_EQ(motor->bounds, motorPlace) << "the motor stays where it is";
    EXPECT_TRUE(Joined(Shaft(motor, 0), Shaft(gears, kFirstLower)));
    EXPECT_TRUE(StatusSaid(kIdsShaftJoin)) << "the status bar says how shafts join";
    ASSERT_FALSE(ui.status.empty());
    EXPECT_EQ(ui.status.back(), LoadStringResource(kIdsIdle)) << "and stops saying it when the link is made";
    DrawLink(gearsOut + GetParam().fromEnd, gearsOut + CSize(64, -64) + GetParam().letGo);
    EXPECT_TRUE(Joined(Shaft(gears, kSecondUpper), Shaft(chain, kFirstLower)));
    EXPECT_FALSE(Joined(Shaft(motor, 0), Shaft(chain, kFirstLower)));
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(Ctx().wireDraw.wire, nullptr) << "no link goes on following the pointer";
    EXPECT_TRUE(view->JoinableShaftEnds().empty()) << "no shaft end is marked after the drag";
    ExpectNetsAsStored("train-nets.wzn");

    // Stored: the links are rotation wires, and the saved design turns the
    // cogs with the motor and the chain's second sprocket at a third.
    const std::string path = SaveAs("train.wzn");
    ASSERT_FALSE(path.empty());
    CVexoDoc reloaded;
    ASSERT_TRUE(reloaded.OnOpenDocument(path));
    int links = 0;
    for (CPart* w = reloaded.GetDesign()->GetGroup(kGroupWires)->firstChild; w; w = w->next)
        if (w->IsWire() && static_cast<CWire*>(w)->kind == kWireRotation) ++links;
    EXPECT_GE(links, 2);
    std::string bench;
    ASSERT_EQ(xmlcheck::RunCapture(std::string(VEXO_TOOLS_DIR) + "/vexo-bench '" + path + "' --steps 20", bench), 0)
        << bench;
    const auto angle = [&](const char* cls, int index) {
        for (const BenchTerminalLine& l : ParseBenchOutput(bench))
            if (std::get<0>(l.key) == cls && std::get<2>(l.key) == index) return l.value;
        ADD_FAILURE() << "no line for " << cls << " " << index << "\n" << bench;
        return 0.0;
    };
    const double driven = angle("CVelSource", 0);
    EXPECT_GT(std::fabs(driven), 0.1) << bench;
    EXPECT_EQ(angle("CTwoCogs", kFirstLower), driven);
    EXPECT_NEAR(angle("CTwoCogs", kSecondLower), -driven, 1e-8 * std::fabs(driven));
    EXPECT_EQ(angle("CChain", kFirstLower), angle("CTwoCogs", kSecondUpper));
    EXPECT_NEAR(angle("CChain", kSecondLower), angle("CChain", kFirstLower) / 3.0, 1e-6 * std::fabs(driven));
}

constexpr GripCase kGrips[] = {
    {"OnTheEnd", {0, 0}},
    {"OnTheStub", {-2, 2}},
    {"WhereTheStubLeavesThePicture", {-6, 6}},
    {"JustPastTheEnd", {3, -3}},
    // Let go a few units off the other shaft's end, as a user's hand does.
    {"LetGoBesideTheEnd", {0, 0}, {5, -4}},
    {"LetGoBelowAndLeftOfTheEnd", {-2, 2}, {-6, 5}},
    {"LetGoBelowAndRightOfTheEnd", {3, -3}, {4, 6}},
};
INSTANTIATE_TEST_SUITE_P(Presses, ShaftGrip, ::testing::ValuesIn(kGrips),
                         [](const ::testing::TestParamInfo<GripCase>& i) { return std::string(i.param.name); });

// A press on the part's body away from its shafts still takes the part.
TEST_F(ViewMechanicalParts, APressOnTheBodyMovesThePart) {
    auto* motor = Add<CVelSource>(kCmdConstantSpeedMotor, CPoint(200, 300));
    ASSERT_NE(motor, nullptr);
    const CRect was = motor->bounds;
    const CPoint grip = was.CenterPoint();
    Press(grip);
    Move(grip + CSize(8, 8));
    Move(grip + CSize(64, 32));
    Release(grip + CSize(64, 32));
    EXPECT_EQ(motor->bounds.TopLeft(), was.TopLeft() + CSize(64, 32));
    EXPECT_EQ(WireCount(), 0);
}

// A part let go with its shaft's end on another's shaft end joins there:
// a new motor from the Parts page, and one already on the sheet moved
// there; the status bar says how while it is carried.
struct DropCase {
    const char* name;
    int command;
    int shaft;
    bool moved;  // carried from its place on the sheet, else new
    CSize letGo{0, 0};  // where its shaft's end is let go, from the other end
};

class ShaftDrop : public ViewMechanicalParts, public ::testing::WithParamInterface<DropCase> {};

TEST_P(ShaftDrop, APartLetGoWithItsShaftOnAnotherShaftJoinsThere) {
    const DropCase& c = GetParam();
    auto* gears = Add<CTwoCogs>(kCmdGears, CPoint(296, 200));
    ASSERT_NE(gears, nullptr);
    const CPoint target = Shaft(gears, kFirstLower)->GetFarEnd();
    ui.status.clear();
    CComponent* motor = nullptr;
    if (!c.moved) {
        motor = AddWithShaftAt(c.command, c.shaft, target, c.letGo);
    } else {
        motor = Add<CComponent>(c.command, CPoint(96, 400));
        ASSERT_NE(motor, nullptr);
        ui.status.clear();
        const CPoint grip = motor->bounds.CenterPoint();
        const CSize by(target.x - Shaft(motor, c.shaft)->GetFarEnd().x + c.letGo.cx,
                       target.y - Shaft(motor, c.shaft)->GetFarEnd().y + c.letGo.cy);
        Press(grip);
        Move(grip + CSize(8, -8));
        Move(grip + by);
        Release(grip + by);
    }
    ASSERT_NE(motor, nullptr);
    EXPECT_TRUE(Design()->ContainsPart(motor)) << "it landed";
    EXPECT_EQ(Shaft(motor, c.shaft)->GetFarEnd(), target) << "where it was let go, not back where it was";
    EXPECT_TRUE(Joined(Shaft(motor, c.shaft), Shaft(gears, kFirstLower)));
    EXPECT_TRUE(StatusSaid(kIdsShaftJoin)) << "the status bar said how shafts join";
    ASSERT_FALSE(ui.status.empty());
    EXPECT_EQ(ui.status.back(), LoadStringResource(kIdsIdle));
    ExpectNetsAsStored("dropped.wzn");
}

constexpr DropCase kDrops[] = {
    {"NewConstantSpeedMotor", kCmdConstantSpeedMotor, 0, false},
    {"NewMotor", kCmdMotor, kMotorEMShaft, false},
    {"MovedMotor", kCmdMotor, kMotorEMShaft, true},
    // Let go a few units off, as a user's hand does.
    {"NewConstantSpeedMotorLetGoBeside", kCmdConstantSpeedMotor, 0, false, {-5, 6}},
    {"MovedMotorLetGoBeside", kCmdMotor, kMotorEMShaft, true, {6, -3}},
    {"MovedMotorLetGoBelow", kCmdMotor, kMotorEMShaft, true, {-4, 5}},
};
INSTANTIATE_TEST_SUITE_P(Drops, ShaftDrop, ::testing::ValuesIn(kDrops),
                         [](const ::testing::TestParamInfo<DropCase>& i) { return std::string(i.param.name); });

// A part with shafts let go where it may not land (on the cogs' knobs, over
// their body) goes back, the status bar says why, and nothing is recorded.
TEST_F(ViewMechanicalParts, AMotorLetGoOverTheCogsGoesBackAndTheStatusBarSaysWhy) {
    auto* gears = Add<CTwoCogs>(kCmdGears, CPoint(296, 200));
    auto* motor = Add<CComponent>(kCmdMotor, CPoint(96, 400));
    ASSERT_NE(gears, nullptr);
    ASSERT_NE(motor, nullptr);
    const CRect was = motor->bounds;
    ASSERT_FALSE(SaveAs("before.wzn").empty());
    ASSERT_FALSE(doc.IsModified());
    const std::vector<uint8_t> undoBefore = doc.GetItem()->CurrentSnapshot();
    ui.status.clear();
    const CPoint grip = was.CenterPoint();
    const CPoint over = gears->bounds.CenterPoint();
    Press(grip);
    Move(grip + CSize(8, -8));
    Move(over);
    Release(over);
    EXPECT_EQ(motor->bounds, was);
    EXPECT_FALSE(Shaft(motor, kMotorEMShaft)->IsConnected());
    ASSERT_FALSE(ui.status.empty());
    EXPECT_EQ(ui.status.back(), LoadStringResource(kIdsDropOverlap));
    EXPECT_FALSE(doc.IsModified()) << "the tab shows no change";
    EXPECT_EQ(doc.GetItem()->CurrentSnapshot(), undoBefore) << "no undo step was taken";
    EXPECT_TRUE(view->JoinableShaftEnds().empty());
}

// While a link is drawn from a shaft, or a part with shafts is carried,
// the free shaft ends it may join are marked: those that face it, on
// other nets; none once the drag is over.
TEST_F(ViewMechanicalParts, TheShaftEndsADragMayJoinAreMarkedWhileItGoesOn) {
    auto* gears = Add<CTwoCogs>(kCmdGears, CPoint(296, 200));
    auto* motor = Add<CVelSource>(kCmdConstantSpeedMotor, CPoint(96, 400));
    ASSERT_NE(gears, nullptr);
    ASSERT_NE(motor, nullptr);
    const auto ends = [&] {
        std::vector<CPoint> e = view->JoinableShaftEnds();
        std::sort(e.begin(), e.end(), [](CPoint a, CPoint b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
        return e;
    };
    // The motor's shaft leaves it up and to the right: it meets the ends
    // whose stubs leave them down and to the left, the cogs' lower ones.
    const std::vector<CPoint> lower{Shaft(gears, kFirstLower)->GetFarEnd(), Shaft(gears, kSecondLower)->GetFarEnd()};
    EXPECT_TRUE(ends().empty()) << "nothing is dragged";

    const CPoint motorEnd = Shaft(motor, 0)->GetFarEnd();
    Press(motorEnd);
    Move(motorEnd + CSize(40, -8));
    ASSERT_NE(Ctx().wireDraw.wire, nullptr);
    EXPECT_EQ(ends(), lower) << "while a link is drawn from the motor's shaft";
    Release(motorEnd + CSize(40, -8));
    // The link goes on from where it was let go; Escape takes it away.
    EXPECT_TRUE(view->OnCommand(36021));
    EXPECT_EQ(Ctx().wireDraw.wire, nullptr);
    EXPECT_TRUE(ends().empty()) << "the link was taken away";

    const CPoint grip = motor->bounds.CenterPoint();
    Press(grip);
    Move(grip + CSize(8, -8));
    Move(grip + CSize(48, -40));
    EXPECT_EQ(ends(), lower) << "while the motor is carried";
    Release(grip + CSize(48, -40));
    EXPECT_TRUE(ends().empty()) << "the motor landed";
}

}  // namespace
