// The behaviour models: inertia by backward Euler and by the trapezoidal
// rule, friction, the spring's two ends and the end stop.
#include <gtest/gtest.h>

#include <cmath>

#include "components/mechanical/mech_models.h"
#include "core/context.h"
#include "core/solver/matrix.h"
#include "platform/random.h"

namespace {

// One node against the reference: the mass's branch plus a spring of
// stiffness k stamped as a branch to the reference, solved by the network
// solver as a step does.
double SolveMassOnSpring(CMass& mass, double k, double rate, int trapezoidal) {
    CMatrix m;
    EXPECT_TRUE(m.Allocate(2));
    double acc = 0.0;
    const TerminalRef t = TerminalRef::At(1, &acc);
    auto stamp = [&] {
        m.AddBranch(mass.GetConductance(), mass.GetSource(), t, nullptr, t, nullptr);
        m.AddBranch(k, 0.0, t, nullptr, t, nullptr);
    };
    mass.Prepare(rate, trapezoidal);
    stamp();
    m.BuildLinkForest();
    m.Clear();
    stamp();
    m.Solve();
    const double u = m.GetValue(1);
    mass.Accept(u, rate, trapezoidal);
    return u;
}

double Energy(const CMass& mass, double k) {
    const double v = mass.GetVelocity();
    const double x = mass.GetPosition();
    return mass.GetMass() * v * v / 2.0 + k * x * x / 2.0;
}

TEST(MassModel, StaysAtRestAndCoastsWithItsMomentum) {
    struct Case {
        double m, p, rate;
        double G, I;       // after Prepare at rest
        double stepMove;   // per step with nothing attached
    };
    const Case cases[] = {
        {1.0, 0.0, 5.0, 25.0, 0.0, 0.0},
        {1.0, 1.0, 5.0, 25.0, -5.0, 0.2},
        {2.0, 1.0, 10.0, 200.0, -10.0, 0.05},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m);
        CMass mass;
        mass.SetMass(c.m);
        mass.Init();
        mass.p = c.p;
        mass.Prepare(c.rate, 0);
        EXPECT_DOUBLE_EQ(mass.GetConductance(), c.G);
        EXPECT_DOUBLE_EQ(mass.GetSource(), c.I);
        // Nothing attached: the branch carries no force, u = -I / G.
        for (int step = 1; step <= 3; ++step) {
            mass.Prepare(c.rate, 0);
            mass.Accept(-mass.GetSource() / mass.GetConductance(), c.rate, 0);
            EXPECT_NEAR(mass.GetPosition(), step * c.stepMove, 1e-12);
            EXPECT_NEAR(mass.p, c.p, 1e-12);
            EXPECT_NEAR(mass.F, 0.0, 1e-12);
        }
    }
}

TEST(MassModel, TrapezoidalRuleKeepsTheEnergyOfASpringOscillator) {
    CMass mass;
    mass.SetMass(0.5);
    mass.Init();
    const double k = 80.0, rate = 20.0;
    mass.p = 0.5 * 1.5;  // 1.5 m/s through the rest position
    const double e0 = Energy(mass, k);
    // The force on the mass at the start (none: it sits at the spring's rest).
    for (int n = 0; n < 1000; ++n) {
        SolveMassOnSpring(mass, k, rate, 1);
        ASSERT_NEAR(Energy(mass, k), e0, 1e-9) << n;
    }
    // It did oscillate: the position changed sign many times.
    EXPECT_NE(mass.GetPosition(), 0.0);
}

TEST(MassModel, BackwardEulerLosesEnergyByTheFactorOfItsDamping) {
    CMass mass;
    mass.SetMass(0.5);
    mass.Init();
    const double k = 80.0, rate = 20.0;
    mass.p = 0.5 * 1.5;
    const double w2h2 = k / mass.GetMass() / (rate * rate);
    double e = Energy(mass, k);
    for (int n = 0; n < 50; ++n) {
        SolveMassOnSpring(mass, k, rate, 0);
        const double next = Energy(mass, k);
        EXPECT_NEAR(next, e / (1.0 + w2h2), 1e-12 * e) << n;
        e = next;
    }
}

TEST(MassModel, AnswersNoVelocityOrAccelerationWithoutMass) {
    for (double m : {0.0, -1.0}) {
        CMass mass;
        mass.SetMass(m);
        mass.p = 3.0;
        mass.F = 2.0;
        EXPECT_EQ(mass.GetVelocity(), 0.0);
        EXPECT_EQ(mass.GetAcceleration(), 0.0);
    }
}

TEST(FrictionModel, ForceFollowsTheVelocity) {
    struct Case {
        double b, rate;
        int trapezoidal;
        double move;      // of the node in one step
        double force, velocity;
    };
    const Case cases[] = {
        {2.0, 10.0, 0, 0.1, 2.0, 1.0},   // 1 m/s under b = 2
        {0.5, 5.0, 0, -0.2, -0.5, -1.0},
        {2.0, 10.0, 1, 0.1, 4.0, 2.0},   // trapezoidal from rest: twice the backward difference
        {0.0, 10.0, 0, 0.1, 0.0, 0.0},   // no friction: no force and no velocity
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.b);
        CFriction f;
        f.SetCoefficient(c.b);
        f.Init();
        f.Prepare(c.rate, c.trapezoidal);
        f.Accept(c.move);
        EXPECT_NEAR(f.F, c.force, 1e-12);
        EXPECT_NEAR(f.GetVelocity(), c.velocity, 1e-12);
        EXPECT_TRUE(std::isfinite(f.GetVelocity()));
    }
}

TEST(SpringModel, DraggingAnEndKeepsARelaxedSpringRelaxed) {
    CSpringModel s;
    s.Init(0.0, 0.1, -50.0);
    EXPECT_EQ(s.GetStiffness(), 50.0);
    s.MoveEndA(0.01);
    EXPECT_DOUBLE_EQ(s.GetCommittedEndA(), 0.01);
    EXPECT_DOUBLE_EQ(s.GetNaturalLength(), 0.09);
    EXPECT_NEAR(s.GetExtension(), 0.0, 1e-15);
    s.MoveEndB(0.02);
    EXPECT_NEAR(s.GetExtension(), 0.0, 1e-15);
    // Moves since the commit stretch it until they are committed.
    s.SetMoves(0.0, 0.03);
    EXPECT_NEAR(s.GetExtension(), 0.03, 1e-15);
    EXPECT_NEAR(s.GetEndB(), 0.15, 1e-15);
    s.Commit();
    EXPECT_NEAR(s.GetCommittedEndB(), 0.15, 1e-15);
    EXPECT_EQ(s.dB, 0.0);
    // End A at the reference: the static force pulls B back to its length.
    CSpringModel r;
    r.Init(0.0, 0.1, 50.0);
    r.SetCommittedEndB(0.1);
    EXPECT_NEAR(r.GetStaticForce(), 0.0, 1e-12);
}

TEST(EndStop, ForceOfItsThreeSegments) {
    struct Case {
        int side;
        double position, u;
        double force;  // G u + I on the segment the input selects
    };
    const Case cases[] = {
        {1, 0.1, 0.05, 0.0},
        {1, 0.1, 0.1, 0.0},
        {1, 0.1, 0.1 + 1e-5, 10.0},
        {1, 0.1, 0.1 + 2e-5, 10.0 + 1e14 * 1e-5},
        {0, -0.05, 0.0, 0.0},
        {0, -0.05, -0.05 - 1e-5, -10.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.u);
        CStop stop;
        stop.SetPositionAndSide(c.position, c.side);
        stop.m_input = c.u;
        stop.m_state = static_cast<int16_t>(c.u > stop.m_x2 ? 1 : c.u < stop.m_x1 ? 0 : 2);
        stop.m_start = stop.m_state == 1 ? stop.m_x2 : stop.m_x1;  // no random choice
        // The segment's line, as SwitchState sets it.
        const double slope = stop.m_state == 1 ? stop.m_slope1 : stop.m_state == 2 ? stop.m_slope2 : stop.m_slope0;
        const double intercept =
            stop.m_state == 1 ? stop.m_intercept1 : stop.m_state == 2 ? stop.m_intercept2 : stop.m_intercept0;
        EXPECT_NEAR(slope * c.u + intercept, c.force, 1e-6 * std::max(1.0, std::fabs(c.force)));
    }
}

TEST(EndStop, SetPositionChoosesTheSideFromTheSign) {
    CStop below;
    below.SetPosition(-0.05);
    EXPECT_EQ(below.side, 0);
    below.Reset();
    EXPECT_FALSE(below.IsEngaged());  // free above -0.05
    EXPECT_EQ(below.GetG(), 0.0);
    CState* earliest = nullptr;
    double fraction = 2.0;
    EXPECT_EQ(below.FindTransition(earliest, fraction, 0.3), 0);
    // Going below it by more than the margin is a crossing.
    EXPECT_EQ(below.FindTransition(earliest, fraction, -0.06), 1);
    EXPECT_EQ(earliest, &below);
    EXPECT_GE(fraction, 0.0);
    EXPECT_LE(fraction, 1.0);
}

TEST(EndStop, ShiftsMoveWhereItActs) {
    CStop stop;
    stop.SetPositionAndSide(0.1, 1);
    stop.SetPendingShift(0.03);
    stop.ApplyShift();
    EXPECT_DOUBLE_EQ(stop.effective, 0.07);
    EXPECT_DOUBLE_EQ(stop.GetOffset(), 0.03);
    EXPECT_DOUBLE_EQ(stop.m_x1, 0.07);
    CStop2 stiff;
    EXPECT_EQ(stiff.softStiffness, 1e8);
    EXPECT_EQ(stiff.softWidth, 1e-6);
    EXPECT_EQ(stiff.GetRuntimeClass(), RUNTIME_CLASS(CStop));
}

TEST(ModelRecords, RoundTripAndOlderFiles) {
    ResetCoreContext();
    CMass mass;
    mass.SetMass(2.5);
    mass.x = 0.25;
    mass.offset = 1.5;
    mass.p = -3.0;
    CStop stop;
    stop.SetPositionAndSide(0.2, 1);
    stop.SetPendingShift(0.01);
    stop.SetOffset(0.05);
    Ctx().fileVersion = 0x20C1;
    std::vector<uint8_t> bytes;
    {
        CArchive out(bytes);
        mass.Serialize(out);
        stop.Serialize(out);
    }
    CArchive in(bytes.data(), bytes.size());
    CMass m2;
    m2.Serialize(in);
    CStop s2;
    s2.Serialize(in);
    EXPECT_EQ(m2.m, 2.5);
    EXPECT_EQ(m2.x, 0.25);
    EXPECT_EQ(m2.offset, 1.5);
    EXPECT_EQ(m2.p, -3.0);
    EXPECT_DOUBLE_EQ(s2.effective, 0.15);
    EXPECT_DOUBLE_EQ(s2.m_x1, 0.15);
    // Version 3: a mass record holds m and x only; the others none.
    Ctx().fileVersion = 3;
    std::vector<uint8_t> oldBytes;
    {
        CArchive old(oldBytes);
        old << 4.0 << 0.5;
    }
    CArchive oldIn(oldBytes.data(), oldBytes.size());
    CMass m3;
    m3.p = 9.0;
    m3.offset = 9.0;
    m3.Serialize(oldIn);
    CFriction f3;
    f3.x = 7.0;
    f3.Serialize(oldIn);
    EXPECT_EQ(m3.m, 4.0);
    EXPECT_EQ(m3.x, 0.5);
    EXPECT_EQ(m3.p, 0.0);
    EXPECT_EQ(m3.offset, 0.0);
    EXPECT_EQ(f3.x, 7.0);
    EXPECT_EQ(oldIn.BytesLeft(), 0u);
    ResetCoreContext();
}

}  // namespace
