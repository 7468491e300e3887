// The springs: Hooke's law and the travel stops of the fixed spring, the
// force between the ends of the two-ended one, and the pairing with a mass
// that switches it to the trapezoidal rule, checked against the closed
// forms of both recurrences.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <vector>

#include "components/electronic/electronic_conventions.h"
#include "components/electronic/mechanical_handles.h"
#include "components/mechanical/sliding.h"
#include "components/mechanical/springs.h"
#include "core/context.h"
#include "core/headless_run.h"
#include "mechanical_fixture.h"
#include "spring_mass_closed_form.h"
#include "support/mechanical/sliding_designs.h"
#include "text/value_label.h"

namespace {

using namespace mechanical_test;

class SpringsTest : public MechanicalTest {
protected:
    double Energy(const MassOnSpringParts& s) {
        const double u = s.mass->RightTerminal()->Value() + s.spring->model.GetCommittedEndA();
        return kExampleStiffness * u * u / 2 + std::pow(s.mass->mass.p, 2) / (2 * kExampleMassKg);
    }
};

TEST_F(SpringsTest, MassOnSpringFollowsBothRecurrencesAndKeepsItsEnergyOncePaired) {
    MassOnSpringParts s;
    design = BuildMassOnSpring(&s);
    design->SetSampleRate(1000.0);
    Oscillator o{kExampleMassKg, kExampleStiffness, 1000.0};
    o.p = kExampleMomentum;
    HeadlessRun run(*design);
    const double w2h2 = kExampleStiffness / kExampleMassKg / 1e6;
    double before = Energy(s);
    for (int n = 1; n <= 1500; ++n) {
        ASSERT_EQ(run.Run(1), 1);
        o.Step(n > kEulerSteps);
        ASSERT_NEAR(s.mass->RightTerminal()->Value(), o.x, 1e-13) << n;
        const double now = Energy(s);
        if (n <= kEulerSteps) {
            // Backward Euler loses 1 / (1 + w²h²) of it each step.
            EXPECT_NEAR(now / before, 1.0 / (1.0 + w2h2), 1e-10) << n;
        } else {
            EXPECT_NEAR(now / before, 1.0, 1e-9) << n;
        }
        before = now;
        EXPECT_EQ(s.spring->GetPairedMass() != nullptr, n >= kEulerSteps) << n;
    }
    // The spring's branch and the mass's inertia balance at the joint.
    EXPECT_NEAR(s.spring->GetTerminal(0)->Current() + s.mass->RightTerminal()->Current() +
                    s.mass->LeftTerminal()->Current(),
                0.0, 1e-9);
}

// 1 kg on 100 N/m at 100 steps a second, released 5 mm from rest: the
// spring holds its free end 5 mm out, so the place is that of the node
// plus 5 mm.
struct Released {
    MassOnSpringParts parts;
    std::unique_ptr<CCircuit> design;
    explicit Released(bool springFirst) {
        design = BuildMassOnSpring(&parts, springFirst);
        design->SetSampleRate(kExampleMassRate);
        parts.mass->mass.p = 0.0;
        parts.spring->model.SetCommittedEndA(kReleasedAt);
    }
    double Place() const { return parts.mass->RightTerminal()->Value() + kReleasedAt; }
    static constexpr double kReleasedAt = 0.005;
};

TEST_F(SpringsTest, ReleasedMassIsPairedFromTheEleventhStepAsTheClosedFormSays) {
    Released s(false);
    HeadlessRun run(*s.design);
    const double m = kExampleMassKg, k = kExampleStiffness, r = kExampleMassRate;
    for (int n = 1; n <= 100; ++n) {
        ASSERT_EQ(run.Run(1), 1);
        const std::complex<double> z = StateAfter(n, m, k, r, Released::kReleasedAt, 0.0, kEulerSteps);
        ASSERT_NEAR(s.Place(), z.real(), 1e-12) << n;
        ASSERT_NEAR(s.parts.mass->GetVelocity(), -std::sqrt(k / m) * z.imag(), 1e-11) << n;
        // Paired by the tenth step's after-solve, for the eleventh.
        EXPECT_EQ(s.parts.spring->GetPairedMass() != nullptr, n >= 10) << n;
    }
    // A pairing one step later ends some 19 um away.
    const double late = StateAfter(100, m, k, r, Released::kReleasedAt, 0.0, 11).real();
    EXPECT_GT(std::fabs(s.Place() - late), 1.5e-5);
}

TEST_F(SpringsTest, MassAddedBeforeOrAfterItsSpringMovesAlike) {
    std::vector<double> places[2];
    for (bool springFirst : {false, true}) {
        SCOPED_TRACE(springFirst);
        Released s(springFirst);
        HeadlessRun run(*s.design);
        for (int n = 1; n <= 100; ++n) {
            ASSERT_EQ(run.Run(1), 1);
            places[springFirst].push_back(s.Place());
        }
        EXPECT_EQ(s.parts.spring->GetPairedMass(), s.parts.mass);
    }
    ASSERT_EQ(places[0].size(), places[1].size());
    for (size_t i = 0; i < places[0].size(); ++i) ASSERT_EQ(places[0][i], places[1][i]) << i;
}

TEST_F(SpringsTest, PeriodIsTheTrapezoidalRecurrencesNearTheTrueOne) {
    MassOnSpringParts s;
    design = BuildMassOnSpring(&s);
    const double r = 1000.0, h = 1.0 / r;
    design->SetSampleRate(r);
    HeadlessRun run(*design);
    // Zero crossings of the swing about the rest place, interpolated.
    std::vector<double> crossings;
    double last = 0.0;
    for (int n = 1; n <= 3000; ++n) {
        ASSERT_EQ(run.Run(1), 1);
        const double u = s.mass->RightTerminal()->Value();
        if (n > 20 && last > 0.0 && u <= 0.0) crossings.push_back((n - 1 + last / (last - u)) * h);
        last = u;
    }
    ASSERT_GE(crossings.size(), 3u);
    const double measured = (crossings.back() - crossings.front()) / (crossings.size() - 1);
    const double w = std::sqrt(kExampleStiffness / kExampleMassKg);
    const double exact = 2 * M_PI / w;
    EXPECT_NEAR(measured, M_PI * h / std::atan(w * h / 2), 1e-7);
    EXPECT_NEAR(measured, exact, exact * (w * h) * (w * h) / 12 + h);
}

TEST_F(SpringsTest, ComponentOrderDoesNotChangeTheMotion) {
    auto positions = [](bool massLast) {
        MassOnSpringParts s;
        auto d = BuildMassOnSpring(&s);
        d->SetSampleRate(1000.0);
        if (massLast) {
            // Files may hold the parts in any order.
            d->GroupRemove(kGroupComponents, s.mass);
            d->GroupAppend(kGroupComponents, s.mass);
        }
        HeadlessRun run(*d);
        std::vector<double> out;
        for (int n = 0; n < 200; ++n) {
            run.Run(1);
            out.push_back(s.mass->RightTerminal()->Value());
        }
        return out;
    };
    const std::vector<double> a = positions(false), b = positions(true);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], b[i]) << i;
}

TEST_F(SpringsTest, PairingBreaksBelowSixtyPercentAndAboveTheRiseLimit) {
    MassOnSpringParts s;
    design = BuildMassOnSpring(&s);
    struct Case {
        double ratio;  // the last sample's total over the one before
        bool holds;
    };
    for (const Case& c : {Case{0.59, false}, Case{0.6, true}, Case{1.0, true}, Case{1.005, true}, Case{1.006, false}}) {
        SCOPED_TRACE(c.ratio);
        design->historyIndex = 3;
        // This step's sample in slot 3, the oldest in slot 4; the spring's
        // energy moves every step.
        for (int k = 0; k < 10; ++k) {
            const int at = (4 + k) % 10;
            const double total = k == 9 ? c.ratio : 1.0;
            s.spring->potential[at] = 0.1 * (k + 1) * total / 2;
            s.mass->kinetic[at] = total - s.spring->potential[at];
        }
        EXPECT_EQ(s.spring->CheckPairing(s.mass), c.holds);
    }
    // A spring energy unchanged over two steps in a row breaks it too.
    for (int k = 0; k < 10; ++k) {
        const int at = (4 + k) % 10;
        s.spring->potential[at] = k >= 4 && k <= 6 ? 0.3 : 0.05 * (k + 1);
        s.mass->kinetic[at] = 1.0 - s.spring->potential[at];
    }
    EXPECT_FALSE(s.spring->CheckPairing(s.mass));
}

TEST_F(SpringsTest, PairingEndsWhenATravelStopEngages) {
    MassOnSpringParts s;
    design = BuildMassOnSpring(&s);
    design->SetSampleRate(1000.0);
    // Swinging 8 mm: beyond the spring's upper stop at 6 mm.
    s.mass->mass.p = 0.08;
    HeadlessRun run(*design);
    bool paired = false, droppedAtStop = false;
    for (int n = 1; n <= 400; ++n) {
        ASSERT_EQ(run.Run(1), 1);
        if (s.spring->GetPairedMass()) paired = true;
        if (paired && s.spring->IsEngaged()) {
            droppedAtStop = s.spring->GetPairedMass() == nullptr;
            break;
        }
    }
    EXPECT_TRUE(paired);
    EXPECT_TRUE(droppedAtStop);
}

TEST_F(SpringsTest, DeletingAPairedMassLeavesNoDanglingPartner) {
    MassOnSpringParts s;
    design = BuildMassOnSpring(&s);
    design->SetSampleRate(1000.0);
    HeadlessRun run(*design);
    ASSERT_EQ(run.Run(40), 40);
    ASSERT_EQ(s.spring->GetPairedMass(), s.mass);
    design->RemoveChild(s.mass);
    s.mass->DetachConnections(design.get());
    delete s.mass;
    EXPECT_EQ(s.spring->GetPairedMass(), nullptr);
    // The next steps read no freed part (AddressSanitizer watches).
    EXPECT_EQ(run.Run(5), 5);
    EXPECT_EQ(s.spring->GetPairedMass(), nullptr);
}

TEST_F(SpringsTest, FixedSpringObeysHookeWithinItsTravel) {
    struct Case {
        double force;   // pushed into the joint by a weightless block
        double low, high;  // where the free end settles
    };
    const double k = kExampleStiffness;
    const Case cases[] = {
        {-1.0, -0.01, -0.01},
        {0.5, 0.005, 0.005},
        // Against the stops, under 10 N more than the spring takes.
        {-(k * 0.0125 + 9.9), -0.0125 - 1e-5, -0.0125},
        {k * 0.006 + 9.9, 0.006, 0.006 + 1e-5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.force);
        MassOnSpringParts s;
        design = BuildMassOnSpring(&s);
        ValueLabelOf(*s.mass)->number.SetValue(0.0);
        Add(new CTorqueStamp(s.mass->LeftTerminal(), c.force));
        HeadlessRun run(*design);
        ASSERT_EQ(run.Run(3), 3);
        const double u = s.spring->GetTerminal(0)->Value();
        EXPECT_GE(u, c.low - 1e-12);
        EXPECT_LE(u, c.high + 1e-12);
        if (c.low == c.high) {
            // Hooke's branch carries k u out of the node: 1 N for 0.01 m.
            EXPECT_NEAR(s.spring->GetTerminal(0)->Current(), k * u, 1e-9);
            EXPECT_NEAR(s.spring->GetTerminal(0)->Current(), c.force, 1e-9);
            EXPECT_FALSE(s.spring->IsEngaged());
        } else {
            EXPECT_TRUE(s.spring->IsEngaged());
        }
    }
}

TEST_F(SpringsTest, FixedSpringRemembersItsDisplacementAcrossARebase) {
    design = NewElectronicDesign();
    ElectronicLayout lay(*design);
    auto* spring = lay.Place(new CSpringFixed, CPoint(160, 160));
    SetLabelValue(*spring, 100.0, 4);
    auto* push = new CTorqueStamp(spring->GetTerminal(0), -1.0);
    Add(push);
    {
        HeadlessRun run(*design);
        ASSERT_EQ(run.Run(2), 2);
    }
    // An edit folds the displacement into the model; the node starts
    // again from 0 and the spring still holds the push.
    spring->ResetDisplayState();
    EXPECT_DOUBLE_EQ(spring->model.GetCommittedEndA(), -0.01);
    HeadlessRun run(*design);
    ASSERT_EQ(run.Run(2), 2);
    EXPECT_NEAR(spring->GetTerminal(0)->Value(), 0.0, 1e-12);
    EXPECT_NEAR(spring->GetForce(), 1.0, 1e-9);
}

TEST_F(SpringsTest, FixedSpringWidensAtItsLeftEnd) {
    design = NewElectronicDesign();
    ElectronicLayout lay(*design);
    auto* spring = lay.Place(new CSpringFixed, CPoint(160, 160));
    const int left = spring->bounds.left;
    const int terminalX = spring->GetTerminal(0)->GetFarEnd().x;
    // 40 units (10 mm) longer.
    EXPECT_EQ(spring->CheckResize(design.get(), left + 5, 0, left - 35, 0, 0), 1);
    EXPECT_EQ(spring->bounds.Width(), 148);
    EXPECT_EQ(spring->GetTerminal(0)->GetFarEnd().x, terminalX - 40);
    EXPECT_DOUBLE_EQ(spring->lowerStop.GetNominal(), -0.0125 - 0.005);
    EXPECT_DOUBLE_EQ(spring->upperStop.GetNominal(), 0.006 + 0.00375);
    EXPECT_DOUBLE_EQ(spring->model.GetNaturalLength(), 0.013);
    // Still relaxed.
    EXPECT_DOUBLE_EQ(spring->model.GetExtension(), 0.0);
    // Never shorter than 108.
    EXPECT_EQ(spring->CheckResize(design.get(), spring->bounds.left, 0, spring->bounds.left + 100, 0, 0), 0);
    EXPECT_EQ(spring->bounds.Width(), CSpringFixed::kMinimumWidth);
}

TEST_F(SpringsTest, TwoEndedSpringPushesItsMassesApartEquallyAndKeepsMomentum) {
    TwoMassesParts parts;
    design = BuildTwoMassesOnSpring(&parts);
    design->SetSampleRate(100.0);
    SetLabelValue(*parts.spring, 50.0, 4);
    parts.left->mass.p = 0.02;  // the left mass runs into the spring
    HeadlessRun run(*design);
    // Until the spring pairs with one of them (both by backward Euler).
    for (int n = 1; n <= 10; ++n) {
        ASSERT_EQ(run.Run(1), 1);
        EXPECT_NEAR(parts.left->mass.p + parts.right->mass.p, 0.02, 1e-12) << n;
        const double e = parts.spring->model.GetExtension();
        // k e out of the right end into the left one.
        EXPECT_NEAR(parts.spring->GetTerminal(1)->Current(), 50.0 * e, 1e-9) << n;
        EXPECT_NEAR(parts.spring->GetTerminal(0)->Current(), -50.0 * e, 1e-9) << n;
        EXPECT_FALSE(parts.spring->IsEngaged());
    }
    // Compressed, it pushed the right mass forwards.
    EXPECT_GT(parts.right->GetVelocity(), 0.0);
    EXPECT_DOUBLE_EQ(parts.spring->model.GetNaturalLength(), 0.02);
}

TEST_F(SpringsTest, StoredFormsRoundTripAndOldFilesGainAResizeHandle) {
    MassOnSpringParts s;
    design = BuildMassOnSpring(&s);
    design->SetSampleRate(1000.0);
    {
        HeadlessRun run(*design);
        ASSERT_EQ(run.Run(30), 30);
    }
    auto back = RoundTrip(*design);
    ASSERT_NE(back, nullptr);
    auto* spring = Find<CSpringFixed>(*back);
    auto* mass = Find<CMassComp>(*back);
    ASSERT_TRUE(spring && mass);
    EXPECT_EQ(spring->model.dA, s.spring->model.dA);
    EXPECT_EQ(spring->model.A, s.spring->model.A);
    EXPECT_EQ(spring->model.B, s.spring->model.B);
    EXPECT_EQ(spring->model.L, s.spring->model.L);
    EXPECT_EQ(spring->lowerStop.GetNominal(), -0.0125);
    EXPECT_EQ(spring->upperStop.GetNominal(), 0.006);
    EXPECT_EQ(spring->upperStop.GetOffset(), s.spring->upperStop.GetOffset());
    EXPECT_EQ(LabelValue(ValueLabelOf(*spring)), kExampleStiffness);
    // Pairing is not stored.
    EXPECT_EQ(spring->GetPairedMass(), nullptr);
    EXPECT_EQ(mass->mass.p, s.mass->mass.p);

    for (bool fixed : {true, false}) {
        SCOPED_TRACE(fixed);
        std::unique_ptr<CSpring> old(fixed ? new CSpringFixed : new CSpring);
        old->CreateDefaultChildren();
        old->ResetState();
        for (CPart* c = old->firstChild; c;) {
            CPart* next = c->next;
            // Its label's record needs a design to be read.
            if (dynamic_cast<CResize*>(c) || dynamic_cast<CValue*>(c)) {
                old->RemoveChild(c);
                delete c;
            }
            c = next;
        }
        Ctx().fileVersion = 3;
        std::vector<uint8_t> bytes;
        {
            CArchive out(bytes);
            out.WriteObject(old.get());
        }
        CArchive in(bytes.data(), bytes.size());
        std::unique_ptr<CObject> object(in.ReadOwnedObject(RUNTIME_CLASS(CSpring)));
        Ctx().fileVersion = 4;
        auto* loaded = dynamic_cast<CSpring*>(object.get());
        ASSERT_NE(loaded, nullptr);
        int handles = 0;
        for (CPart* c = loaded->firstChild; c; c = c->next) handles += dynamic_cast<CResize*>(c) != nullptr;
        EXPECT_EQ(handles, 1);
        EXPECT_EQ(loaded->GetTerminalCount(), fixed ? 1 : 2);
        EXPECT_EQ(loaded->model.GetNaturalLength(), fixed ? 0.008 : 0.02);
    }
}

}  // namespace
