// The rack and pinion: its ratio link and reflected dynamics in the shared
// network, its stops, resizing at either end, probe and hover zones, the
// click areas it hides while resizing, its stored forms and its example.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

#include "../../core/solver/spice_network.h"
#include "../../export/xml_check.h"
#include "components/electronic/mechanical_handles.h"
#include "components/mechanical/rack.h"
#include "components/mechanical/rotating.h"
#include "core/circuit.h"
#include "core/context.h"
#include "core/design_file.h"
#include "core/headless_run.h"
#include "core/part_archive.h"
#include "mechanical_fixture.h"
#include "support/core/part_fixtures.h"
#include "support/mechanical/mechanical_designs.h"
#include "text/value_label.h"

namespace {

using namespace mechanical_test;

constexpr double kRho = 0.0038196;
constexpr double kRadPerRpm = 0.10471975511966;

class RackTest : public MechanicalTest {
protected:
    void SetUp() override {
        MechanicalTest::SetUp();
        layout = std::make_unique<ElectronicLayout>(*design);
    }
    CRackPin* PlaceRack(CPoint at = CPoint(320, 320)) { return layout->Place(new CRackPin, at, 0, kRackPinionLower); }
    // A constant speed motor of `w` rad/s on the pinion's lower shaft.
    CVelSource* Motor(CRackPin& rack, double w) {
        auto* motor = layout->Place(new CVelSource, ElectronicLayout::FarEnd(rack, kRackPinionLower));
        motor->direction = w >= 0 ? 1 : 0;
        SetLabelValue(*motor, std::fabs(w) / kRadPerRpm, 4);
        return motor;
    }
    std::unique_ptr<ElectronicLayout> layout;
};

int CountChildren(CPart& part, bool (*is)(CPart*)) {
    int n = 0;
    for (CPart* c = part.firstChild; c; c = c->next) n += is(c) ? 1 : 0;
    return n;
}
bool IsRotateKnob(CPart* p) { return dynamic_cast<CRotateKnob*>(p) != nullptr; }
bool IsPushKnob(CPart* p) { return dynamic_cast<CKnob*>(p) && !dynamic_cast<CRotateKnob*>(p); }
bool IsResize(CPart* p) { return dynamic_cast<CResize*>(p) != nullptr; }

TEST_F(RackTest, LayoutTiesTheShaftsAndTheRodsInPairs) {
    CRackPin* rack = PlaceRack();
    ASSERT_EQ(rack->GetTerminalCount(), 4);
    auto* t0 = rack->MechTerminal(0);
    auto* t1 = rack->MechTerminal(1);
    auto* t2 = rack->MechTerminal(2);
    auto* t3 = rack->MechTerminal(3);
    ASSERT_TRUE(t0 && t1 && t2 && t3);
    EXPECT_TRUE(t0->IsRotation());
    EXPECT_FALSE(t1->IsRotation());
    EXPECT_TRUE(t2->IsRotation());
    EXPECT_FALSE(t3->IsRotation());
    EXPECT_EQ(t0->GetPartner(), t2);
    EXPECT_EQ(t1->GetPartner(), t3);
    const CPoint corner(rack->bounds.left, rack->bounds.top);
    EXPECT_EQ(rack->bounds.Size(), CSize(216, 56));
    EXPECT_EQ(t0->start - corner, CSize(128, 0));
    EXPECT_EQ(t1->start - corner, CSize(0, 36));
    EXPECT_EQ(t2->start - corner, CSize(72, 56));
    EXPECT_EQ(t3->start - corner, CSize(216, 36));
    // Both shafts lie on the 45-degree line through the pinion's centre.
    const CPoint c = rack->wheel.Centre();
    EXPECT_EQ(c, CPoint(108, 20));
    EXPECT_EQ(128 + 0, c.x + c.y);
    EXPECT_EQ(72 + 56, c.x + c.y);
    EXPECT_EQ(CountChildren(*rack, IsRotateKnob), 1);
    EXPECT_EQ(CountChildren(*rack, IsPushKnob), 1);
    EXPECT_EQ(CountChildren(*rack, IsResize), 2);
    EXPECT_EQ(rack->RackKnob()->knobId, 0);
    EXPECT_EQ(rack->PinionKnob()->knobId, 1);
    // A new rack starts at 9 mm between stops at 0 and 18 mm.
    EXPECT_DOUBLE_EQ(rack->RackPosition(), 0.009);
    EXPECT_EQ(rack->RackLeftX(kAnimation), 63);
    EXPECT_EQ(rack->RackRightX(kAnimation), 154);
}

TEST_F(RackTest, PinionAngleMovesTheRackByTheRatio) {
    design->SetSampleRate(10.0);
    CRackPin* rack = PlaceRack();
    Motor(*rack, 1.0);
    HeadlessRun run(*design);
    CTerminal* angle = rack->GetTerminal(kRackPinionLower);
    CTerminal* place = rack->GetTerminal(kRackLeft);
    double a0 = 0.0, x0 = 0.0;
    for (int n = 1; n <= 20; ++n) {
        ASSERT_EQ(run.Run(1), 1);
        EXPECT_NEAR(place->Value() - x0, kRho * (angle->Value() - a0), 1e-12 * std::fabs(place->Value() - x0) + 1e-18);
        a0 = angle->Value();
        x0 = place->Value();
        // The two shafts share the angle, the two rods the place.
        EXPECT_EQ(rack->GetTerminal(kRackPinionUpper)->Value(), angle->Value());
        EXPECT_EQ(rack->GetTerminal(kRackRight)->Value(), place->Value());
    }
    // About two radians in two seconds: the rack 0.0038196 m per radian,
    // about 15.3 drawing units.
    EXPECT_NEAR(angle->Value(), 2.0, 0.01);
    EXPECT_NEAR(rack->RackPosition() - 0.009, kRho * rack->PinionAngle(), 1e-15);
    EXPECT_NEAR(kRho * 4000.0, 15.28, 0.01);
}

TEST_F(RackTest, ForceOnTheRackFollowsTheReflectedMassAndFriction) {
    design->SetSampleRate(100.0);
    CRackPin* rack = PlaceRack();
    const double F = 1e-4, r = 100.0;
    Add(new CTorqueStamp(rack->GetTerminal(kRackLeft), F));
    HeadlessRun run(*design);
    // Backward Euler on the rack with the pinion reflected through the
    // link: M r (v_n - v_(n-1)) + B v_n = F.
    const double M = CRackPin::kRackMass + CRackPin::kPinionInertia / (kRho * kRho);
    const double B = CRackPin::kFriction + CRackPin::kFriction / (kRho * kRho);
    double v = 0.0, x = 0.009;
    for (int n = 1; n <= 30; ++n) {
        ASSERT_EQ(run.Run(1), 1);
        v = (M * r * v + F) / (M * r + B);
        x += v / r;
        EXPECT_NEAR(rack->rack.GetVelocity(), v, 1e-12 * v);
        EXPECT_NEAR(rack->RackPosition(), x, 1e-12);
        EXPECT_NEAR(rack->pinion.GetVelocity(), v / kRho, 1e-9 * v / kRho);
    }
    // A negative force runs the other way, by the same law.
    EXPECT_GT(v, 0.0);
}

TEST_F(RackTest, StopsHoldTheTravelBetweenZeroAndEighteenMillimetres) {
    for (double w : {3.0, -3.0}) {
        SCOPED_TRACE(w);
        design = NewElectronicDesign();
        layout = std::make_unique<ElectronicLayout>(*design);
        CRackPin* rack = PlaceRack();
        Motor(*rack, w);
        HeadlessRun run(*design);
        ASSERT_EQ(run.Run(100), 100);
        const double end = w > 0 ? 0.018 : 0.0;
        // Ten seconds at 3 rad/s would carry it 11 cm: the stop holds it
        // in its soft zone, just beyond its place.
        EXPECT_NEAR(rack->RackPosition(), end, 2e-5);
        EXPECT_GE((rack->RackPosition() - end) * w, 0.0);
        const double held = rack->RackPosition();
        ASSERT_EQ(run.Run(20), 20);
        EXPECT_NEAR(rack->RackPosition(), held, 1e-6);
        EXPECT_TRUE(w > 0 ? rack->upperStop.IsEngaged() : rack->lowerStop.IsEngaged());
    }
}

TEST_F(RackTest, ResizeMovesEitherEndWithTheClampAtTheEdgeDistance) {
    struct Case {
        const char* name;
        bool rightHandle;
        int delta;
        int answer;
        double length;
        int leftSheet;   // the rack's ends on the sheet, from the old left edge
        int rightSheet;
    };
    const Case cases[] = {
        {"right longer", true, 40, 1, 0.03275, 63, 194},
        {"right towards the pinion", true, -16, 0, 0.02275, 63, 154},
        {"left longer", false, -40, 1, 0.03275, 23, 154},
        {"left towards the pinion", false, 16, 0, 0.02275, 63, 154},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        design = NewElectronicDesign();
        layout = std::make_unique<ElectronicLayout>(*design);
        CRackPin* rack = PlaceRack();
        const CRect before = rack->bounds;
        const CPoint pinionOnSheet = rack->wheel.Centre() + CSize(before.left, before.top);
        const CPoint rightRod = rack->MechTerminal(kRackRight)->start;
        const CPoint lowerShaft = rack->MechTerminal(kRackPinionLower)->start;
        const int from = c.rightHandle ? before.right - 20 : before.left + 20;
        EXPECT_EQ(rack->CheckResize(design.get(), from, before.top, from + c.delta, before.top, 0), c.answer);
        EXPECT_NEAR(rack->length, c.length, 1e-15);
        // The upper nominal stays where the pinion's engagement puts it.
        EXPECT_NEAR(rack->upperStop.GetNominal(), 0.018, 1e-15);
        EXPECT_EQ(rack->bounds.left + rack->RackLeftX(kAnimation), before.left + c.leftSheet);
        EXPECT_EQ(rack->bounds.left + rack->RackRightX(kAnimation), before.left + c.rightSheet);
        // The pinion and its shaft keep their places on the sheet.
        EXPECT_EQ(rack->wheel.Centre() + CSize(rack->bounds.left, rack->bounds.top), pinionOnSheet);
        EXPECT_EQ(rack->MechTerminal(kRackPinionLower)->start, lowerShaft);
        if (c.rightHandle) {
            EXPECT_EQ(rack->bounds.left, before.left);
            EXPECT_EQ(rack->MechTerminal(kRackRight)->start.x, rightRod.x + (c.answer ? c.delta : 0));
        } else {
            EXPECT_EQ(rack->bounds.right, before.right);
            EXPECT_EQ(rack->MechTerminal(kRackRight)->start, rightRod);
            EXPECT_EQ(rack->MechTerminal(kRackLeft)->start.x - rack->bounds.left, 0);
        }
        // The rack's knob sits at the middle of the rack.
        const int knob = rack->RackKnob()->bounds.left + 3;
        const int middle = (rack->RackLeftX(kAnimation) + rack->RackRightX(kAnimation)) / 2 + rack->bounds.left;
        EXPECT_LE(std::abs(knob - middle), 1);
        // The travel is 0 to 18 mm still: a motor runs the rack to 18 mm.
        Motor(*rack, 3.0);
        HeadlessRun run(*design);
        ASSERT_EQ(run.Run(100), 100);
        EXPECT_NEAR(rack->RackPosition(), 0.018, 2e-5);
    }
}

TEST_F(RackTest, HomeDrawingIgnoresTheRackPosition) {
    CRackPin* rack = PlaceRack();
    rack->rack.offset = 0.015;
    EXPECT_EQ(rack->RackLeftX(0), 63);
    EXPECT_EQ(rack->RackRightX(0), 154);
    EXPECT_EQ(rack->RackLeftX(kAnimation), 27 + 60);
    EXPECT_EQ(rack->RackRightX(kAnimation), 27 + 60 + 91);
    // A part lengthened at its left end moves its home with the pinion.
    const int from = rack->bounds.left + 20;
    ASSERT_EQ(rack->CheckResize(design.get(), from, 0, from - 40, 0, 0), 1);
    EXPECT_EQ(rack->RackLeftX(0), 103);
    EXPECT_EQ(rack->RackRightX(0), 194);
}

TEST_F(RackTest, FastPinionShowsItsOverlayAndHidesItsKnob) {
    // At 10 steps a second the overlay shows above 10 x pitch x 6 / 16
    // (about 2.95 rad/s) and the knob hides above 10 x 1.178 rad/s, unless
    // the pinion is being dragged.
    struct Case {
        double w;
        bool dragged;
        bool fast;
        bool knobShown;
    };
    for (const Case& c : {Case{2.0, false, false, true}, Case{5.0, false, true, true}, Case{15.0, false, true, false},
                          Case{15.0, true, true, true}}) {
        SCOPED_TRACE(testing::Message() << c.w << (c.dragged ? " dragged" : ""));
        design = NewElectronicDesign();
        design->SetSampleRate(10.0);
        layout = std::make_unique<ElectronicLayout>(*design);
        CRackPin* rack = PlaceRack();
        Motor(*rack, c.w);
        HeadlessRun run(*design);
        if (c.dragged) rack->AccumulateInertia(design.get(), 0, 1, 0.0, 0);
        ASSERT_EQ(run.Run(1), 1);
        // One step turns the pinion less than its travel allows.
        ASSERT_LT(rack->RackPosition(), 0.018);
        EXPECT_EQ(rack->wheel.fast != 0, c.fast);
        EXPECT_EQ(rack->wheel.slow != 0 || rack->pinionDrag != 0, c.knobShown);
    }
}

TEST_F(RackTest, ProbesAndHoverTakeThePinionAboveAndTheRackBelow) {
    CRackPin* rack = PlaceRack();
    rack->pinion.SetMass(2.0);
    rack->pinion.p = 4.0;   // 2 rad/s anticlockwise
    rack->rack.SetMass(0.5);
    rack->rack.p = -0.5;    // 1 m/s backwards
    const int left = rack->bounds.left, top = rack->bounds.top;
    EXPECT_EQ(rack->GetProbeQuantities(left, top + 34), 0x1E0u);
    EXPECT_EQ(rack->GetProbeQuantities(left, top + 35), 0x11Cu);
    struct Probe {
        int y;
        uint32_t quantity;
        double value;
    };
    const Probe probes[] = {
        {10, 0x40, 2.0}, {10, 0x8, 2.0}, {10, 0x100, 4.0}, {40, 0x8, -1.0}, {40, 0x40, -1.0},
        {40, 0x100, 0.25}, {40, 0x4, 0.009}, {40, 0x2, 0.0},
    };
    for (const Probe& p : probes) EXPECT_DOUBLE_EQ(rack->GetProbeValue(p.quantity, left, top + p.y), p.value) << p.y;
    CRect r;
    rack->GetAttachRect(r, left, top + 5);
    EXPECT_EQ(r, CRect(left, top, rack->bounds.right, top + 35));
    rack->GetAttachRect(r, left, top + 50);
    EXPECT_EQ(r, CRect(left, top + 35, rack->bounds.right, rack->bounds.bottom));

    // Zones: inside the pinion (full), above it or along the bottom edge
    // (speed only), on the rack (full), beside the rack only when its rod
    // is joined at both ends.
    struct Zone {
        CPoint at;
        int zone;
        bool full;
    };
    const Zone zones[] = {
        {{108, 20}, CRackPin::kZonePinion, true}, {{108, 5}, CRackPin::kZonePinion, false},
        {{30, 52}, CRackPin::kZonePinion, false}, {{100, 40}, CRackPin::kZoneRack, true},
        {{10, 40}, CRackPin::kZoneNone, false},   {{200, 40}, CRackPin::kZoneNone, false},
        {{40, 20}, CRackPin::kZoneNone, false},
    };
    for (const Zone& z : zones) {
        SCOPED_TRACE(testing::Message() << z.at.x << "," << z.at.y);
        const CRackPin::Hit hit = rack->HitZone(z.at.x, z.at.y);
        EXPECT_EQ(hit.zone, z.zone);
        if (z.zone) {
            EXPECT_EQ(hit.full, z.full);
        }
        EXPECT_EQ(rack->HasInfoAt(left + z.at.x, top + z.at.y), z.zone != 0);
    }
    std::string text;
    EXPECT_EQ(rack->Describe(text, 0, design.get(), left + 108, top + 20), 15);
    EXPECT_NE(text.find(", "), std::string::npos);
    EXPECT_EQ(rack->Describe(text, 0, design.get(), left + 108, top + 5), 15);
    EXPECT_EQ(text.find(", "), std::string::npos);
    EXPECT_EQ(rack->Describe(text, 0, design.get(), left + 100, top + 40), 16);
    EXPECT_NE(text.find(", "), std::string::npos);
}

TEST_F(RackTest, KnobsDragTheRackAndThePinionThroughTheirSprings) {
    struct Case {
        int handle;
        double move;
        double rack;  // where the rack ends
    };
    for (const Case& c : {Case{0, 0.004, 0.013}, Case{1, -1.0, 0.009 - kRho}}) {
        SCOPED_TRACE(c.handle);
        design = NewElectronicDesign();
        layout = std::make_unique<ElectronicLayout>(*design);
        CRackPin* rack = PlaceRack();
        HeadlessRun run(*design);
        rack->AccumulateInertia(design.get(), 0, c.handle, 0.0, 0);
        rack->AccumulateInertia(design.get(), 1, c.handle, c.move, 0);
        EXPECT_EQ(c.handle == 0 ? rack->rackDrag : rack->pinionDrag, 1);
        ASSERT_EQ(run.Run(200), 200);
        EXPECT_NEAR(rack->RackPosition(), c.rack, 1e-6);
        rack->AccumulateInertia(design.get(), 2, c.handle, 0.0, 0);
        EXPECT_EQ(rack->rackDrag + rack->pinionDrag, 0);
    }
}

TEST_F(RackTest, ResizeHidesTheClickAreasOfThePartUntilItEnds) {
    CRackPin* rack = PlaceRack();
    CPart* others = design->GetGroup(kGroupOthers);
    ASSERT_NE(others, nullptr);
    const CRect a(10, 10, 20, 20), b(30, 30, 40, 40), c(50, 50, 60, 60);
    auto* first = new CDummyPart(a, rack);
    auto* second = new CDummyPart(b, rack);
    auto* third = new CDummyPart(c, rack);
    auto* foreign = new CDummyPart(a, others);
    for (CPart* p : {static_cast<CPart*>(foreign), static_cast<CPart*>(third), static_cast<CPart*>(second),
                     static_cast<CPart*>(first)})
        others->AddChild(p);
    rack->BeginResize();
    // At most two of the part's own areas are hidden.
    EXPECT_TRUE(first->bounds.IsRectEmpty());
    EXPECT_TRUE(second->bounds.IsRectEmpty());
    EXPECT_EQ(third->bounds, c);
    EXPECT_EQ(foreign->bounds, a);
    // One of them goes away while the resize is under way.
    others->RemoveChild(second);
    delete second;
    rack->EndResize();
    EXPECT_EQ(first->bounds, a);
    EXPECT_EQ(third->bounds, c);
}

TEST_F(RackTest, StoredFormsRoundTripAndOldFilesGetTheirHandles) {
    RackAndPinionParts parts;
    design = BuildRackAndPinion(&parts);
    const int from = parts.rack->bounds.right - 20;
    ASSERT_EQ(parts.rack->CheckResize(design.get(), from, 0, from + 40, 0, 0), 1);
    {
        HeadlessRun run(*design);
        ASSERT_EQ(run.Run(8), 8);
    }
    auto back = RoundTrip(*design);
    ASSERT_NE(back, nullptr);
    auto* rack = Find<CRackPin>(*back);
    ASSERT_NE(rack, nullptr);
    EXPECT_EQ(rack->length, parts.rack->length);
    EXPECT_EQ(rack->pinionAt, parts.rack->pinionAt);
    EXPECT_EQ(rack->rack.x, parts.rack->rack.x);
    EXPECT_EQ(rack->rack.p, parts.rack->rack.p);
    EXPECT_EQ(rack->pinion.x, parts.rack->pinion.x);
    EXPECT_EQ(rack->upperStop.GetNominal(), parts.rack->upperStop.GetNominal());
    EXPECT_EQ(rack->upperStop.GetOffset(), parts.rack->upperStop.GetOffset());
    EXPECT_EQ(rack->pinionFriction.x, parts.rack->pinionFriction.x);
    EXPECT_EQ(rack->GetTerminalCount(), 4);
    EXPECT_EQ(CountChildren(*rack, IsResize), 2);
    EXPECT_EQ(rack->PinionKnob()->GetControlledPart(), rack);

    // Under every word: whole again with its four handles; an older file
    // holds no motion or length and starts at the defaults.
    CRackPin free;
    free.AttachToCircuit(nullptr);
    const int edge = free.bounds.right - 20;
    ASSERT_EQ(free.CheckResize(nullptr, edge, 0, edge + 40, 0, 0), 1);
    free.rack.p = 0.25;
    for (uint16_t version : kPartFuzzFileVersions) {
        if (version > kThisFileVersion) continue;
        SCOPED_TRACE(version);
        const std::unique_ptr<CPart> read = ReadBackPart(SavePartTree(free, version, false, false), version);
        auto* loaded = dynamic_cast<CRackPin*>(read.get());
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->GetTerminalCount(), 4);
        EXPECT_EQ(CountChildren(*loaded, IsRotateKnob), 1);
        EXPECT_EQ(CountChildren(*loaded, IsPushKnob), 1);
        EXPECT_EQ(CountChildren(*loaded, IsResize), 2);
        const bool old = version <= 3;
        EXPECT_EQ(loaded->length, old ? CRackPin::kDefaultLength : free.length);
        EXPECT_EQ(loaded->rack.p, old ? 0.0 : 0.25);
        EXPECT_EQ(loaded->rack.GetMass(), CRackPin::kRackMass);
        EXPECT_DOUBLE_EQ(loaded->RackPosition(), 0.009);
        if (old) {
            // The handles are placed on the part: the rack's knob at its
            // middle, the resize handles at the two ends.
            EXPECT_EQ(loaded->ResizeHandle(true)->bounds.left, loaded->bounds.left + 190 - 4);
            EXPECT_EQ(loaded->ResizeHandle(false)->bounds.left, loaded->bounds.left + 23 - 4);
            EXPECT_EQ(loaded->RackKnob()->bounds.left, loaded->bounds.left + 105);
        }
    }
}

TEST_F(RackTest, VersionThreeDesignLoadsWithItsHandlesAndRunsToTheStop) {
    RackAndPinionParts parts;
    design = BuildRackAndPinion(&parts);
    const std::vector<uint8_t> bytes = SaveVersion3Design(*design);
    DesignLoadResult loaded = LoadDesignFromBytes(bytes.data(), bytes.size());
    ASSERT_EQ(loaded.error, "");
    ASSERT_NE(loaded.design, nullptr);
    auto* rack = Find<CRackPin>(*loaded.design);
    ASSERT_NE(rack, nullptr);
    EXPECT_EQ(rack->GetTerminalCount(), 4);
    EXPECT_EQ(CountChildren(*rack, IsRotateKnob), 1);
    EXPECT_EQ(CountChildren(*rack, IsPushKnob), 1);
    EXPECT_EQ(CountChildren(*rack, IsResize), 2);
    EXPECT_EQ(rack->PinionKnob()->GetControlledPart(), rack);
    HeadlessRun run(*loaded.design);
    ASSERT_EQ(run.Run(100), 100);
    EXPECT_NEAR(rack->RackPosition(), 0.018, 2e-5);
}

// --- The example ---

const std::string kRackExample = std::string(VEXO_SOURCE_DIR) + "/examples/rack-and-pinion.wzn";

TEST(RackAndPinionExample, BenchToolShowsTheRackHeldAtItsStop) {
    spicecheck::TempDir dir;
    ASSERT_TRUE(dir.Ok());
    const spicecheck::ProcessResult r = spicecheck::RunProcess(
        {std::string(VEXO_TOOLS_DIR) + "/vexo-bench", kRackExample, "--steps", "100"}, dir.Path());
    ASSERT_TRUE(r.started);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    double rod = 0.0, shaft = 0.0, motor = 0.0;
    int found = 0;
    for (const BenchTerminalLine& l : ParseBenchOutput(r.output)) {
        if (std::get<0>(l.key) == "CRackPin" && std::get<2>(l.key) == kRackLeft) rod = l.value, ++found;
        if (std::get<0>(l.key) == "CRackPin" && std::get<2>(l.key) == kRackPinionLower) shaft = l.value, ++found;
        if (std::get<0>(l.key) == "CVelSource") motor = l.value, ++found;
    }
    ASSERT_EQ(found, 3);
    // Five seconds at 10 rpm would run the rack 2 cm; from its start at 9 mm
    // it moved 9 mm to the stop at 18 mm and stays there.
    EXPECT_NEAR(rod, 0.009, 2e-5);
    EXPECT_GE(rod, 0.009);
    EXPECT_NEAR(rod, kRho * shaft, 1e-8 * rod);
    EXPECT_EQ(motor, shaft);
}

TEST(RackAndPinionExample, ConvertsLeavingTheRackOutAndRenders) {
    spicecheck::TempDir dir;
    ASSERT_TRUE(dir.Ok());
    const spicecheck::ProcessResult r =
        spicecheck::RunProcess({std::string(VEXO_BINARY_DIR) + "/vexo", kRackExample}, dir.Path());
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.exitCode, 0x20) << r.output;
    EXPECT_EQ(xmlcheck::Validate(r.output), "");
    const std::filesystem::path png = dir.Path() / "rack.png";
    const spicecheck::ProcessResult render =
        spicecheck::RunProcess({std::string(VEXO_TOOLS_DIR) + "/vexo-render", kRackExample, png.string()}, dir.Path());
    ASSERT_TRUE(render.started);
    EXPECT_EQ(render.exitCode, 0) << render.output;
    EXPECT_GT(std::filesystem::file_size(png), 1000u);
}

}  // namespace
