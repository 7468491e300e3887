// The mechanical base and its terminals: force levels, hover texts, the
// edge scan of a picture, the stored form, and a rating check that never
// looks at a shaft.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "components/mechanical/mech_comp.h"
#include "components/mechanical/rotating.h"
#include "core/design_file.h"
#include "core/headless_run.h"
#include "graphics/visual/visual.h"
#include "mechanical_fixture.h"
#include "support/core/file_text.h"
#include "support/mechanical/mechanical_designs.h"

namespace {

using namespace mechanical_test;

class TerminalsTest : public MechanicalTest {};

TEST_F(TerminalsTest, ForceLevelsAndTheirStyles) {
    struct Case {
        int kind;
        double force, partnerForce;
        bool partner;
        int level, style;
        bool changed;
    };
    const Case cases[] = {
        {kWireLinear, -0.5, 0.0, false, 1, kLevelNegative, true},
        {kWireLinear, 0.49, 0.0, false, 0, kLevelPositive, true},
        {kWireRotation, 1.2, 0.0, false, 9, kLevelPositiveSaturated, true},
        {kWireRotation, -1.2, 0.0, false, 9, kLevelNegativeSaturated, true},
        {kWireRotation, 0.03, 0.02, true, 1, kLevelPositive, true},
        {kWireRotation, 0.03, -0.08, true, 1, kLevelNegative, true},
        {kWireLinear, 8.6, 0.0, false, 9, kLevelPositive, true},
        {kWireLinear, NAN, 0.0, false, 0, kLevelPositive, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.force);
        CMechTerm t(1, c.kind, CPoint(0, 0), 1, CPoint(0, 0), 1, CPoint(0, 0), 0);
        CMechTerm other(3, c.kind, CPoint(0, 0), 2, CPoint(0, 0), 1, CPoint(0, 0), 0);
        if (c.partner) t.SetPartner(&other);
        other.force = c.partnerForce;
        t.levelStyle = kLevelInitial;
        t.force = c.force;
        EXPECT_EQ(t.UpdateForceLevel(), c.changed);
        EXPECT_EQ(t.forceLevel, c.level);
        EXPECT_EQ(t.levelStyle, c.style);
        EXPECT_FALSE(t.UpdateForceLevel());
    }
    // Styles 7 and 9 show no level and compute none.
    CMechTerm t(1, kWireLinear, CPoint(0, 0), 1, CPoint(0, 0), 1, CPoint(0, 0), 0);
    EXPECT_EQ(t.levelStyle, kLevelOff);
    t.force = 5.0;
    EXPECT_FALSE(t.UpdateForceLevel());
    t.SetMarkerStyle(true);
    EXPECT_EQ(t.levelStyle, kLevelMarkerShown);
    EXPECT_FALSE(t.UpdateForceLevel());
    EXPECT_EQ(t.forceLevel, 0);
}

TEST_F(TerminalsTest, HoverTextsAndMotionCodes) {
    EXPECT_EQ(FormatMechPosition(0.1, kWireRotation, design.get()), "354.3\xC2\xB0");
    EXPECT_EQ(FormatMechPosition(-0.1, kWireRotation, design.get()), "5.73\xC2\xB0");
    EXPECT_EQ(FormatMechPosition(-kTwoPi, kWireRotation, design.get()), "0\xC2\xB0");
    EXPECT_EQ(FormatMechSpeed(6.2831853071796, kWireRotation, design.get()), "60 rpm");
    EXPECT_EQ(FormatMechPosition(NAN, kWireRotation, design.get()), "0\xC2\xB0");
    design->angularSpeedUnit = 1;
    design->angleUnit = 1;
    EXPECT_EQ(FormatMechSpeed(-2.5, kWireRotation, design.get()), "-2.5 rad/s");
    EXPECT_EQ(FormatMechPosition(-1.0, kWireRotation, design.get()), "1 rad");
    const std::string linear = FormatMechSpeed(0.25, kWireLinear, design.get());
    EXPECT_EQ(linear.substr(linear.size() - 3), "m/s");
    struct Case {
        double value;
        int kind, code;
    };
    const Case cases[] = {
        {4e-9, kWireLinear, 13}, {-1e-3, kWireLinear, 16}, {1e-3, kWireLinear, 17},
        {-4e-9, kWireRotation, 13}, {-1.0, kWireRotation, 14}, {1.0, kWireRotation, 15},
        {NAN, kWireRotation, 13},
    };
    for (const Case& c : cases) EXPECT_EQ(GetMotionCode(c.value, c.kind), c.code) << c.value;
}

// A part whose class picture is a test picture in memory: marks on every
// edge, two on the top.
class CScannedPart : public CMechComp {
public:
    CScannedPart() {
        CVisualBitmap base(20, 12, 0xFFFFFFFF);
        for (auto [x, y] : {std::pair{19, 5}, {10, 11}, {0, 6}, {4, 0}, {14, 0}}) base.Set(x, y, 0xFF000000);
        picture_ = std::make_unique<CVisual>(base, 20, 12, 1, 0x1, 1);
        SetVisual(picture_.get());
    }

private:
    std::unique_ptr<CVisual> picture_;
};

TEST_F(TerminalsTest, EdgeScanGivesRodsOnTheSidesAndShaftsOnTopAndBottom) {
    CScannedPart part;
    part.SetCircuit(design.get());
    part.CreateTerminals(0);
    ASSERT_EQ(part.GetTerminalCount(), 5);
    int shaftsOnTop = 0, rods = 0, shafts = 0;
    for (CTerminal* t : part.Terminals()) {
        auto* m = dynamic_cast<CMechTerm*>(t);
        ASSERT_NE(m, nullptr);
        EXPECT_NE(m->node, 0);
        if (m->IsRotation()) ++shafts;
        else ++rods;
        if (m->IsRotation() && m->orientation == kWireRising) ++shaftsOnTop;
    }
    EXPECT_EQ(rods, 2);
    EXPECT_EQ(shafts, 3);
    EXPECT_EQ(shaftsOnTop, 2);
    // The top-edge shafts came last: the first of the array is the last
    // made, the right-hand one of the top; the part moved so that its stub
    // ends 4 units up and right of (14, 0) minus (10, -4).
    auto* last = dynamic_cast<CMechTerm*>(part.GetTerminal(0));
    EXPECT_EQ(last->orientation, kWireRising);
    EXPECT_EQ(last->start, CPoint(4, 4));
    EXPECT_EQ(last->GetFarEnd(), CPoint(8, 0));
    EXPECT_EQ(part.bounds, CRect(-10, 4, 10, 16));
    // Each far end is free, each near end names the terminal.
    for (CTerminal* t : part.Terminals()) EXPECT_FALSE(t->IsConnected());
}

TEST_F(TerminalsTest, TerminalsOfFilesOfVersionThreeForgetTheirMotion) {
    FlywheelCouplingParts parts;
    design = BuildFlywheelCoupling(&parts);
    {
        HeadlessRun run(*design);
        ASSERT_EQ(run.Run(4), 4);
    }
    auto* t = dynamic_cast<CMechTerm*>(parts.first->GetTerminal(0));
    ASSERT_NE(t->previousPosition, 0.0);
    ASSERT_NE(t->velocity, 0.0);
    for (uint16_t version : {uint16_t{3}, uint16_t{0x20C1}}) {
        SCOPED_TRACE(version);
        Ctx().fileVersion = version;
        std::vector<uint8_t> bytes;
        {
            CArchive out(bytes);
            out.WriteObject(t);
        }
        CArchive in(bytes.data(), bytes.size());
        std::unique_ptr<CObject> read(in.ReadOwnedObject(RUNTIME_CLASS(CMechTerm)));
        auto* back = dynamic_cast<CMechTerm*>(read.get());
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->force, t->force);
        EXPECT_EQ(back->anchor, t->anchor);
        EXPECT_EQ(back->start, t->start);
        EXPECT_EQ(back->arrow, t->arrow);
        EXPECT_EQ(back->drawsLinkage, t->drawsLinkage);
        EXPECT_EQ(back->showsDirection, t->showsDirection);
        EXPECT_EQ(back->kind, kWireRotation);
        EXPECT_EQ(back->levelStyle, kLevelInitial);
        if (version == 3) {
            EXPECT_EQ(back->previousPosition, 0.0);
            EXPECT_EQ(back->velocity, 0.0);
        } else {
            EXPECT_EQ(back->previousPosition, t->previousPosition);
            EXPECT_EQ(back->velocity, t->velocity);
        }
        back->SetPartner(nullptr);
    }
    Ctx().fileVersion = 4;
}

// A part with an electric terminal and a shaft, rated 1 A.
class CElectricShaftPart : public CMechComp {
public:
    void Build(CCircuit* design) {
        SetCircuit(design);
        electric = AddTerminal(1, 20, 0, kWireElectrical, 0);
        shaft = AddMechTerminal(0, kWireRotation, 0, 0, 0, 0, 0, 0, 0, 0);
        RebuildTerminalArray();
        maxI = 1.0;
        // Joined at their far ends, so both count as connected.
        for (CTerminal* t : {electric, static_cast<CTerminal*>(shaft)}) {
            auto* w = new CWire(t->GetFarEnd(), t->node, t->kind);
            wires.emplace_back(w);
            t->SetLinkAt(t->GetFarEnd(), w);
            w->SetStartLink(t);
        }
    }
    CTerminal* electric = nullptr;
    CMechTerm* shaft = nullptr;
    std::vector<std::unique_ptr<CWire>> wires;
};

TEST_F(TerminalsTest, AShaftIsNeverRatedWhileAnElectricTerminalIs) {
    struct Case {
        double shaftTorque, electricCurrent;
        bool destroyed;
    };
    const Case cases[] = {{1e6, 0.5, false}, {-1e6, 0.0, false}, {0.0, 2.0, true}, {1e6, -2.0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.electricCurrent);
        CElectricShaftPart part;
        part.Build(design.get());
        ASSERT_TRUE(part.electric->IsConnected());
        ASSERT_TRUE(part.shaft->IsConnected());
        part.shaft->SetCurrent(c.shaftTorque);
        part.shaft->SetValue(1e6);
        part.electric->SetCurrent(c.electricCurrent);
        part.AfterSolve();
        EXPECT_EQ(part.IsDestroyed(), c.destroyed);
        // The power counts the electric terminal alone.
        if (!c.destroyed) {
            EXPECT_EQ(part.power, 0.0);
        }
        for (auto& w : part.wires) w->SetStartLink(nullptr);
    }
}

TEST_F(TerminalsTest, MechanicalAndElectricWiresNeverJoin) {
    FlywheelCouplingParts parts;
    design = BuildFlywheelCoupling(&parts);
    CTerminal* shaft = parts.motor->GetTerminal(0);
    for (int kind : {kWireElectrical, kWireLinear}) {
        EXPECT_EQ(shaft->CanConnect(shaft->GetFarEnd(), design.get(), kind, nullptr), kConnectRefused) << kind;
    }
    EXPECT_FALSE(WireKindsMayJoin(kWireRotation, kWireElectrical));
    EXPECT_FALSE(WireKindsMayJoin(kWireLinear, kWireRotation));
}

// A damaged design: a shaft terminal read ahead as another terminal's
// partner is taken over by the child list of an op-amp whose read then
// fails, and goes with the op-amp. A later reference to the terminal (a
// toggle's owner) reads as null, not as the deleted terminal, and the load
// ends with a report.
TEST_F(TerminalsTest, APartnerTakenOverByAPartThatFailsToLoadIsNotReachedAgain) {
    const std::string bytes = ReadFileText(VEXO_SOURCE_DIR "/fuzz/corpus/design/claimed-partner-in-failed-part.wzn");
    ASSERT_FALSE(bytes.empty());
    DesignLoadResult loaded = LoadDesignFromBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    EXPECT_FALSE(loaded.error.empty() && loaded.warnings.empty());
}

}  // namespace
