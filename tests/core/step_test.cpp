// The simulation step with the test-only step components: results against
// closed forms, the piecewise-linear solve loop, the reference node, and
// what an abandoned step leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/circuit.h"
#include "core/context.h"
#include "core/design_version.h"
#include "core/solver/matrix.h"
#include "core/terminal.h"
#include "instruments/probe.h"
#include "platform/random.h"
#include "platform/services.h"
#include "support/core/step_components.h"
#include "support/core/step_designs.h"
#include "support/core/net_fixtures.h"
#include "support/core/part_search.h"
#include "support/core/step_hosts.h"
#include "support/core/test_components.h"
#include "support/core/test_parts.h"

namespace {

using parttest::Find;

double Across(CComponent* c) { return c->GetTerminal(0)->Value() - c->GetTerminal(1)->Value(); }

class StepTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetCoreContext();
        ResetRunPacing();
        ProcessRandom().Seed(1);
    }
    void TearDown() override { ResetCoreContext(); }

    void ArmTimer(CCircuit& d) {
        d.ArmStepTimer(100);
        ASSERT_EQ(d.stepTimer, 1);
    }

    ScriptedUiService ui;
    ManualClock clock;
    FakeStepHost host;
    ServiceScope scope{&ui, &clock, &host};
};

TEST_F(StepTest, RcChargeFollowsTheBackwardEulerRecurrence) {
    const double R = 1000.0, C = 10e-6, V = 5.0, rate = 1000.0;
    auto d = MakeRcLadder(1, R, C, V, rate);
    ASSERT_NE(d, nullptr);
    auto* cap = Find<CStepCapacitor>(*d);
    auto* res = Find<CStepResistor>(*d);
    auto* src = Find<CStepSource>(*d);
    ASSERT_TRUE(cap && res && src);
    // The source is the reference part: its negative end is node 0.
    EXPECT_EQ(d->referencePart, src);
    EXPECT_EQ(src->GetTerminal(1)->node, 0);

    const double G = C * rate;
    double v = 0.0;
    for (int n = 1; n <= 50; ++n) {
        ASSERT_TRUE(d->Step()) << "step " << n;
        const double previous = v;
        v = (V / R + G * previous) / (1.0 / R + G);
        EXPECT_NEAR(Across(cap), v, 1e-9) << "step " << n;
        // The capacitor takes what the resistor passes, and the source
        // delivers it (current into its positive end is negative).
        const double i = G * (v - previous);
        EXPECT_NEAR(cap->GetTerminal(0)->Current(), i, 1e-9) << "step " << n;
        EXPECT_NEAR(std::fabs(res->GetTerminal(0)->Current()), i, 1e-9) << "step " << n;
        EXPECT_NEAR(src->GetTerminal(0)->Current(), -i, 1e-9) << "step " << n;
        EXPECT_NEAR(src->GetTerminal(0)->Value(), V, 1e-12);
    }
    EXPECT_GT(v, 0.99 * V);
}

// A part whose model crosses its bound on every pass, `limit` times per
// step (without limit: for ever).
class CRestlessPart : public CComponent {
public:
    void FindNextEvent(CState*& earliest, double& fraction, const NodeSolution&) override {
        if (limit >= 0 && offers >= limit) return;
        ++offers;
        model.m_state = 0;
        model.m_upper = -1.0;
        model.m_start = -2.0;
        model.FindTransition(earliest, fraction, 0.0);
    }
    void PrepareStep() override { offers = 0; }
    CState model;
    int limit = -1;
    int offers = 0;
};

class CountingUi : public ScriptedUiService {
public:
    void SetWaitCursor(bool on) override { cursor.push_back(on); }
    std::vector<bool> cursor;
};

// The expected solve of a source, a resistor and one diode: the closed form
// of the series circuit with the diode on its present line, switching the
// model until its input stays in its segment.
struct ClampReplica {
    int switches = 0;
    double v = 0.0;
    void Solve(CDiodeModel& m, double volts, double ohms) {
        for (;;) {
            v = (volts / ohms - m.m_intercept) / (1.0 / ohms + m.m_slope);
            CState* out = nullptr;
            double fraction = 2.0;
            m.FindTransition(out, fraction, v);
            if (!out) return;
            m.SwitchState();
            ++switches;
        }
    }
};

TEST_F(StepTest, DiodeClampSettlesAfterTheExpectedSwitches) {
    struct Case {
        double volts, ohms;
    };
    for (const Case k : {Case{5.0, 1000.0}, Case{2.0, 100.0}, Case{12.0, 47.0}}) {
        auto d = MakeDiodeChain(1, k.ohms, k.volts, 0.0, 0.0, 1000.0);
        auto* diode = Find<CStepDiode>(*d);
        ASSERT_NE(diode, nullptr);
        CDiodeModel model = diode->model;  // as the step starts

        ProcessRandom().Seed(7);
        ClampReplica replica;
        replica.Solve(model, k.volts, k.ohms);
        ProcessRandom().Seed(7);
        ASSERT_TRUE(d->Step());
        ASSERT_GE(replica.switches, 3);  // off, below the knee, then up the exponential lines
        EXPECT_EQ(d->GetLastStepPasses(), replica.switches + 1) << k.volts;
        EXPECT_EQ(diode->model.m_state, model.m_state);
        EXPECT_NEAR(Across(diode), replica.v, 1e-9) << k.volts;
        EXPECT_NEAR(diode->GetTerminal(0)->Current(), (k.volts - replica.v) / k.ohms, 1e-9);
        EXPECT_GT(replica.v, 0.35);
        EXPECT_LT(replica.v, 0.35 + CDiodeModel::kOnSpan + 1e-6);
        // Settled: the next step solves once and finds the same point.
        ASSERT_TRUE(d->Step());
        EXPECT_EQ(d->GetLastStepPasses(), 1);
        EXPECT_NEAR(Across(diode), replica.v, 1e-9);
    }
}

TEST_F(StepTest, ReferenceNodeFollowsTheElementKinds) {
    auto d = MakeRcLadder(3);
    // Numbers 1 to the counter less one are all in use, and no other.
    auto dense = [&] {
        std::vector<int> used = NodesInUse(*d), expected;
        used.erase(std::remove(used.begin(), used.end(), 0), used.end());
        for (int n = 1; n < d->GetNextFreeNode(); ++n) expected.push_back(n);
        return used == expected;
    };
    // Without the source the first connected capacitor takes node 0.
    auto* source = Find<CStepSource>(*d);
    d->DetachPart(source, 0);
    delete source;
    EXPECT_EQ(d->referencePart, nullptr);
    d->ChooseReferenceNode();
    auto* firstCap = Find<CStepCapacitor>(*d);
    EXPECT_EQ(d->referencePart, firstCap);
    EXPECT_EQ(firstCap->GetTerminal(1)->node, 0);
    EXPECT_EQ(firstCap->GetTerminal(1)->markerCode, kMarkerFixedPicture);
    EXPECT_TRUE(dense());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Find<CStepCapacitor>(*d, i)->GetTerminal(1)->node, 0);  // one ground line

    // A battery, even one joined to nothing, moves node 0 to its second
    // terminal; the capacitors' ground line gets a number of its own.
    auto* battery = new CStepSource;
    battery->AttachToCircuit(d.get());
    battery->Offset(CSize(2000, 2000));
    d->AddChild(battery);
    d->ChooseReferenceNode();
    EXPECT_EQ(d->referencePart, battery);
    EXPECT_EQ(battery->GetTerminal(1)->node, 0);
    EXPECT_NE(firstCap->GetTerminal(1)->node, 0);
    EXPECT_EQ(firstCap->GetTerminal(1)->markerCode, kMarkerNone);
    EXPECT_EQ(Find<CStepCapacitor>(*d, 2)->GetTerminal(1)->node, firstCap->GetTerminal(1)->node);
    EXPECT_TRUE(dense());

    // A logic part ties itself to node 0: no reference part at all.
    auto* gate = new CTestConductance;
    gate->elementKind = 7;
    gate->AttachToCircuit(d.get());
    gate->Offset(CSize(3000, 3000));
    d->AddChild(gate);
    d->ChooseReferenceNode();
    EXPECT_EQ(d->referencePart, nullptr);
    EXPECT_NE(battery->GetTerminal(1)->node, 0);
    EXPECT_EQ(battery->GetTerminal(1)->markerCode, kMarkerNone);
    EXPECT_TRUE(dense());
}

// Parts joined to nothing: one of the lowest kind never takes node 0, and
// among parts of one kind the first in the list stays the choice until a
// connected one comes.
TEST_F(StepTest, UnconnectedPartsAndTheReferenceNode) {
    auto d = std::make_unique<CCircuit>();
    d->InitDefaults();
    auto add = [&](int kind, int x) {
        auto* p = new CTestConductance;
        p->elementKind = kind;
        p->AttachToCircuit(d.get());
        p->Offset(CSize(x, 0));
        d->AddChild(p);
        return p;
    };
    auto* resistor = add(0, 0);
    ASSERT_FALSE(resistor->GetSecondTerminal()->IsConnected());
    d->ChooseReferenceNode();
    EXPECT_EQ(d->referencePart, nullptr);

    auto* first = add(1, 1000);
    auto* second = add(1, 2000);
    ASSERT_EQ(d->GetGroup(kGroupComponents)->firstChild, first);
    d->ChooseReferenceNode();
    EXPECT_EQ(d->referencePart, first);
    EXPECT_EQ(first->GetSecondTerminal()->node, 0);
    EXPECT_NE(second->GetSecondTerminal()->node, 0);

    // The reference part taken out of the lists and put back, as a drag
    // does, and the choice made again: one terminal holds node 0, and no
    // two terminals of the unjoined parts share a number.
    auto apart = [&] {
        std::vector<int> nodes;
        for (auto* p : {resistor, first, second})
            for (CTerminal* t : p->Terminals()) nodes.push_back(t->node);
        std::vector<int> sorted = nodes;
        std::sort(sorted.begin(), sorted.end());
        return std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end() &&
               std::count(nodes.begin(), nodes.end(), 0) == 1;
    };
    for (int round = 1; round <= 2; ++round) {
        auto* reference = static_cast<CTestConductance*>(d->referencePart);
        ASSERT_NE(reference, nullptr);
        d->RemoveChild(reference);
        EXPECT_EQ(d->referencePart, nullptr);
        d->AddChild(reference);
        d->ChooseReferenceNode();
        ASSERT_NE(d->referencePart, nullptr) << "move " << round;
        EXPECT_EQ(static_cast<CTestConductance*>(d->referencePart)->GetSecondTerminal()->node, 0);
        EXPECT_TRUE(apart()) << "move " << round;
    }
}

TEST_F(StepTest, PendingInputAbandonsTheStepWithoutAcceptingIt) {
    auto d = MakeDiodeChain(2, 1000.0, 5.0, 0.0, 0.0, 1000.0);
    auto* diode = Find<CStepDiode>(*d);
    InstallProbeHooks();
    CProbe* probe = AddProbeAt(*d, diode->bounds.CenterPoint());
    ASSERT_NE(probe, nullptr);
    ASSERT_EQ(probe->Target(), diode);
    host.scopeRecording = true;
    d->recording = 1;
    d->historyIndex = 4;

    host.inputs = {PendingInput::Other};
    EXPECT_FALSE(d->Step());
    // Nothing was accepted: no terminal values, no samples, same history.
    EXPECT_EQ(diode->GetTerminal(0)->Value(), 0.0);
    EXPECT_EQ(d->samplesRecorded, 0);
    EXPECT_EQ(d->timeCounter, 0);
    EXPECT_EQ(d->historyIndex, 4);
    EXPECT_TRUE(host.newSamples.empty());
    // The step will be tried again on the next idle pass.
    EXPECT_EQ(d->idleStepRequest, 1);
    EXPECT_EQ(d->recording, 0);
    EXPECT_EQ(d->GetLastStepPasses(), 1);
    // The model kept the segment it switched to.
    EXPECT_NE(diode->model.m_state, 0);

    // A mouse move while nothing is dragged is dropped and ignored.
    host.inputs = {PendingInput::MouseMove};
    EXPECT_TRUE(d->Step());
    EXPECT_TRUE(host.inputs.empty());
    EXPECT_EQ(host.droppedMoves, 1);
    EXPECT_GT(diode->GetTerminal(0)->Value(), 0.35);
    EXPECT_EQ(d->samplesRecorded, 1);
    EXPECT_EQ(d->historyIndex, 5);

    // During a drag it counts as input.
    auto again = MakeDiodeChain(1, 1000.0, 5.0, 0.0, 0.0, 1000.0);
    host.dragging = true;
    host.inputs = {PendingInput::MouseMove};
    EXPECT_FALSE(again->Step());
    EXPECT_EQ(host.inputs.size(), 1u);
}

TEST_F(StepTest, ARestlessModelIsGivenUpAtTheCapAndSaidOnce) {
    auto d = MakeRcLadder(1);
    auto* restless = new CRestlessPart;
    restless->AttachToCircuit(d.get());
    d->AddChild(restless);
    ArmTimer(*d);
    EXPECT_FALSE(d->Step());
    EXPECT_EQ(d->GetLastStepPasses(), 10000);
    EXPECT_EQ(d->idleStepRequest, 1);
    EXPECT_EQ(d->stepTimer, 0);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].find("could not settle"), std::string::npos);
    EXPECT_EQ(Find<CStepCapacitor>(*d)->GetTerminal(0)->Value(), 0.0);  // nothing accepted
    EXPECT_FALSE(d->Step());
    EXPECT_EQ(ui.messages.size(), 1u);
}

TEST_F(StepTest, TheWaitCursorComesOnceAtTheHundredthPass) {
    CountingUi counting;
    ServiceScope withCounting(&counting);
    auto d = MakeRcLadder(1);
    auto* restless = new CRestlessPart;
    restless->AttachToCircuit(d.get());
    d->AddChild(restless);
    struct Case {
        int switches;
        std::vector<bool> cursor;
    };
    for (const Case& k : {Case{99, {}}, Case{100, {true, false}}, Case{250, {true, false}}}) {
        counting.cursor.clear();
        restless->limit = k.switches;
        ASSERT_TRUE(d->Step());
        EXPECT_EQ(d->GetLastStepPasses(), k.switches + 1);
        EXPECT_EQ(counting.cursor, k.cursor) << k.switches;
    }
}

TEST_F(StepTest, ATimerBacklogTurnsToIdleStepping) {
    auto d = MakeRcLadder(1);
    ArmTimer(*d);
    host.timerMessages = 1;
    EXPECT_TRUE(d->Step());
    EXPECT_EQ(host.timerMessages, 0);
    EXPECT_EQ(d->stepTimer, 0);
    EXPECT_FALSE(host.timerArmed);
    EXPECT_EQ(d->idleStepRequest, 1);
}

TEST_F(StepTest, TheSampleRingStopsAtItsCapAndCountsWraps) {
    ScopedRecordingProbeHooks hooks;
    static std::vector<int> indices;
    indices.clear();
    GetCircuitPartHooks().recordProbeSample = [](CPart*, int index) { indices.push_back(index); };
    auto d = MakeRcLadder(1);
    auto* probe = NewTestPart(TestPartKind::Probe);
    probe->colour = 0;
    d->AddChild(probe);
    host.scopeRecording = true;
    struct Case {
        int samples, wraps;
        int index, samplesAfter, wrapsAfter;
    };
    const Case cases[] = {
        {0, 0, 0, 1, 0},
        {9998, 0, 9998, 9999, 0},
        {9999, 0, 9998, 9999, 1},
        {9999, 9997, 9998, 9999, 9998},
        {9999, 9998, 9998, 9999, 0},
        // Counts out of range (a damaged state) start the ring again.
        {9999, -5, 9998, 9999, 0},
        {5, 20000, 5, 6, 0},
        {-3, 0, 0, 1, 0},
    };
    for (const Case& k : cases) {
        d->samplesRecorded = k.samples;
        d->sampleWraps = k.wraps;
        d->timeCounter = 100;
        indices.clear();
        ASSERT_TRUE(d->Step());
        EXPECT_EQ(indices, std::vector<int>{k.index}) << k.samples << "/" << k.wraps;
        EXPECT_EQ(d->samplesRecorded, k.samplesAfter);
        EXPECT_EQ(d->sampleWraps, k.wrapsAfter);
        EXPECT_EQ(d->timeCounter, 101);
        EXPECT_EQ(host.newSamples.back(), 101);
    }
    // Without a recording scope nothing is recorded, but a design with
    // probes asks for recording.
    host.scopeRecording = false;
    indices.clear();
    d->MarkProbeColourUsed(0);
    d->AllocateProbeColour();
    ASSERT_TRUE(d->Step());
    EXPECT_TRUE(indices.empty());
    EXPECT_EQ(d->timeCounter, 101);
    EXPECT_EQ(d->recording, 1);
}

TEST_F(StepTest, ADesignWithoutComponentsStillRecordsAndAdvances) {
    auto d = std::make_unique<CCircuit>();
    d->InitDefaults();
    host.scopeRecording = true;
    EXPECT_TRUE(d->Step());
    EXPECT_EQ(d->samplesRecorded, 1);
    EXPECT_EQ(d->historyIndex, 1);
    for (int i = 0; i < 9; ++i) d->Step();
    EXPECT_EQ(d->historyIndex, 0);
}

// The widest distance between the two nodes of a part (0 not counted).
long Bandwidth(CCircuit& d) {
    long band = 0;
    CPartIterator it(&d);
    while (CPart* p = it.Next())
        if (auto* c = dynamic_cast<CComponent*>(p)) {
            const long a = c->GetTerminal(0)->node, b = c->GetTerminal(1)->node;
            if (a && b) band = std::max(band, std::labs(a - b));
        }
    return band;
}

// Which terminals share a net: for each terminal, the first terminal of
// its net in walk order.
std::vector<int> NetPartition(CCircuit& d) {
    std::vector<CTerminal*> all;
    CPartIterator it(&d);
    while (CPart* p = it.Next())
        if (auto* c = dynamic_cast<CComponent*>(p))
            for (CTerminal* t : c->Terminals()) all.push_back(t);
    std::vector<int> first;
    for (size_t i = 0; i < all.size(); ++i) {
        size_t j = 0;
        while (all[j]->node != all[i]->node) ++j;
        first.push_back(static_cast<int>(j));
    }
    return first;
}

TEST_F(StepTest, NetsAreNumberedAgainForANarrowSystem) {
    struct Case {
        const char* kind;
        int n;
        long band;  // at most, after the ordering
    };
    for (const Case& k : {Case{"rc", 40, 1}, Case{"grid", 48, 7}, Case{"diodes", 30, 1}}) {
        auto d = MakeStepDesign(k.kind, k.n, 1000.0);
        const std::vector<int> nets = NetPartition(*d);
        const std::vector<int> before = NodesInUse(*d);
        ASSERT_GT(Bandwidth(*d), k.band) << k.kind;  // the joins scattered the numbers
        EXPECT_TRUE(d->OrderNodes());
        EXPECT_LE(Bandwidth(*d), k.band) << k.kind;
        // The same nets, the same dense numbers, the reference kept.
        EXPECT_EQ(NetPartition(*d), nets);
        EXPECT_EQ(NodesInUse(*d), before);
        EXPECT_EQ(Find<CStepSource>(*d)->GetTerminal(1)->node, 0);
        // Numbered well already: nothing more to do.
        EXPECT_FALSE(d->OrderNodes());
    }
    // The results do not depend on the numbering.
    auto a = MakeRcLadder(5, 1000.0, 10e-6, 5.0, 1000.0);
    auto b = MakeRcLadder(5, 1000.0, 10e-6, 5.0, 1000.0);
    ASSERT_TRUE(b->OrderNodes());
    for (int step = 0; step < 20; ++step) {
        ASSERT_TRUE(a->Step());
        ASSERT_TRUE(b->Step());
    }
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(Across(Find<CStepCapacitor>(*a, i)), Across(Find<CStepCapacitor>(*b, i)), 1e-12);
}

// The step keeps its lists of parts from step to step and walks them again
// only to check them: a part moved within its group (the walk finds the
// change half way) gives lists of the group as it now is, each part once,
// and the values of the same circuit.
TEST_F(StepTest, TheStepListsFollowAPartMovedWithinItsGroup) {
    auto moved = MakeRcLadder(4);
    auto kept = MakeRcLadder(4);
    ASSERT_TRUE(moved && kept);
    auto parts = [](CCircuit& d) {
        std::vector<CComponent*> out;
        for (CPart* p = d.GetGroup(kGroupComponents)->firstChild; p; p = p->next)
            if (auto* c = dynamic_cast<CComponent*>(p)) out.push_back(c);
        return out;
    };
    auto capacitors = [&](CCircuit& d) {
        std::vector<CComponent*> out;
        for (CComponent* c : parts(d))
            if (dynamic_cast<CStepCapacitor*>(c)) out.push_back(c);
        return out;
    };
    const std::vector<CComponent*> movedParts = parts(*moved);
    const std::vector<CComponent*> keptParts = parts(*kept);
    ASSERT_EQ(movedParts.size(), keptParts.size());
    ASSERT_TRUE(moved->Step());
    ASSERT_TRUE(kept->Step());
    const std::vector<CComponent*> before = capacitors(*moved);
    ASSERT_EQ(before.size(), 4u);
    EXPECT_EQ(moved->GetStepCapacitors(), before);
    const uint32_t version = moved->GetStepCapacitorsVersion();
    // The second capacitor goes to the end of the group.
    moved->ReorderPart(before[1], 1);
    const std::vector<CComponent*> after = capacitors(*moved);
    ASSERT_NE(after, before);
    for (int step = 0; step < 3; ++step) {
        ASSERT_TRUE(moved->Step());
        ASSERT_TRUE(kept->Step());
        EXPECT_EQ(moved->GetStepCapacitors(), after);
        for (size_t k = 0; k < movedParts.size(); ++k)
            for (int t = 0; t < 2; ++t) {
                const double want = keptParts[k]->GetTerminal(t)->Value();
                EXPECT_NEAR(movedParts[k]->GetTerminal(t)->Value(), want, 1e-12 * std::fabs(want))
                    << "part " << k << " terminal " << t << " at step " << step;
            }
    }
    EXPECT_NE(moved->GetStepCapacitorsVersion(), version);
}

// A node renumbered between two steps moves the design version, so the
// step is compiled again and no stamp kept from the step before lies on the
// old number: the renumbered design steps as its twin that kept its numbers.
TEST_F(StepTest, ANodeRenumberedBetweenStepsIsSteppedOnItsNewNumber) {
    auto renumbered = MakeResistorGrid(3, 3);
    auto twin = MakeResistorGrid(3, 3);
    ASSERT_TRUE(renumbered && twin);
    auto terminals = [](CCircuit& d) {
        std::vector<CTerminal*> out;
        for (CPart* p = d.GetGroup(kGroupComponents)->firstChild; p; p = p->next)
            if (auto* c = dynamic_cast<CComponent*>(p))
                for (CTerminal* t : c->Terminals()) out.push_back(t);
        return out;
    };
    const std::vector<CTerminal*> moved = terminals(*renumbered), kept = terminals(*twin);
    ASSERT_EQ(moved.size(), kept.size());
    for (int step = 0; step < 3; ++step) {
        ASSERT_TRUE(renumbered->Step());
        ASSERT_TRUE(twin->Step());
    }
    // Two net nodes swap their numbers through a spare one.
    unsigned a = 0, b = 0;
    for (CTerminal* t : moved) {
        const unsigned n = t->GetNode();
        if (n == 0) continue;
        if (!a) a = n;
        else if (n != a && !b) b = n;
    }
    ASSERT_TRUE(a && b);
    const int spare = renumbered->AllocateNode();
    ASSERT_GT(spare, 0);
    const uint64_t version = DesignVersion();
    const uint64_t compiles = StepCompileCount();
    renumbered->RenumberNode(static_cast<int>(a), spare);
    renumbered->RenumberNode(static_cast<int>(b), static_cast<int>(a));
    renumbered->RenumberNode(spare, static_cast<int>(b));
    // The spare number goes back, so the node count is the one the step
    // was compiled for: only the version tells of the change.
    renumbered->FreeNode(spare);
    EXPECT_NE(DesignVersion(), version);
    for (size_t k = 0; k < moved.size(); ++k)
        if (kept[k]->GetNode() == a) EXPECT_EQ(moved[k]->GetNode(), b) << "terminal " << k;
    for (int step = 0; step < 3; ++step) {
        ASSERT_TRUE(renumbered->Step());
        ASSERT_TRUE(twin->Step());
        for (size_t k = 0; k < moved.size(); ++k) {
            const double want = kept[k]->Value(), wantI = kept[k]->Current();
            EXPECT_NEAR(moved[k]->Value(), want, 1e-12 * std::fabs(want) + 1e-15)
                << "terminal " << k << " at step " << step;
            EXPECT_NEAR(moved[k]->Current(), wantI, 1e-9 * std::fabs(wantI) + 1e-15)
                << "terminal " << k << " at step " << step;
        }
    }
    EXPECT_GT(StepCompileCount(), compiles);
    // A renumbering that changes nothing leaves the version alone.
    const uint64_t still = DesignVersion();
    renumbered->RenumberNode(static_cast<int>(a), static_cast<int>(a));
    EXPECT_EQ(DesignVersion(), still);
}

}  // namespace

namespace {

// The terminals of the plain parts answer from the step's arrays: the
// value of their node and their own current. A value written from outside,
// a part taken out of the design and a part deleted each let the terminal
// go with what it last answered, and the next step takes them in again.
TEST_F(StepTest, TerminalsAnswerFromTheStepUntilTheyLeaveIt) {
    auto d = MakeRcLadder(3);
    ASSERT_NE(d, nullptr);
    for (int s = 0; s < 3; ++s) ASSERT_TRUE(d->Step());
    auto* r = Find<CStepResistor>(*d, 1);
    auto* c = Find<CStepCapacitor>(*d, 1);
    ASSERT_TRUE(r && c);
    CTerminal* t = r->GetTerminal(1);
    ASSERT_TRUE(t->IsBound());
    const NodeSolution sol = d->GetSolution();
    EXPECT_EQ(t->Value(), sol.At(t->GetNode()));
    EXPECT_NE(t->Current(), 0.0);

    // Written from outside: the terminal keeps the value, its neighbours on
    // the node keep the step's, and the step compiles again.
    CTerminal* neighbour = nullptr;
    for (CPart* p = d->GetGroup(kGroupComponents)->firstChild; p; p = p->next)
        if (auto* other = dynamic_cast<CComponent*>(p); other && other != r)
            for (CTerminal* u : other->Terminals())
                if (u->GetNode() == t->GetNode()) neighbour = u;
    ASSERT_NE(neighbour, nullptr);
    ASSERT_TRUE(neighbour->IsBound());
    const double nodeValue = t->Value();
    t->SetValue(7.0);
    EXPECT_FALSE(t->IsBound());
    EXPECT_EQ(t->Value(), 7.0);
    EXPECT_EQ(neighbour->Value(), nodeValue);
    uint64_t compiles = StepCompileCount();
    ASSERT_TRUE(d->Step());
    EXPECT_EQ(StepCompileCount(), compiles + 1);
    EXPECT_TRUE(t->IsBound());
    EXPECT_EQ(t->Value(), d->GetSolution().At(t->GetNode()));
    EXPECT_EQ(t->Value(), neighbour->Value());

    // A current written into a bound terminal stays in its slot.
    compiles = StepCompileCount();
    t->SetCurrent(-2.0);
    EXPECT_TRUE(t->IsBound());
    EXPECT_EQ(t->Current(), -2.0);
    ASSERT_TRUE(d->Step());
    EXPECT_EQ(StepCompileCount(), compiles);
    EXPECT_NE(t->Current(), -2.0);

    // Taken out of the design: after the next step the part's terminals
    // answer their own fields, which hold the last results it had.
    const double was = t->Value(), wasI = t->Current();
    ASSERT_TRUE(d->RemoveChild(r));
    std::unique_ptr<CStepResistor> lifted(r);
    ASSERT_TRUE(d->Step());
    EXPECT_FALSE(t->IsBound());
    EXPECT_EQ(t->Value(), was);
    EXPECT_EQ(t->Current(), wasI);
    d->AddChild(lifted.release());
    ASSERT_TRUE(d->Step());
    EXPECT_TRUE(t->IsBound());
    EXPECT_EQ(t->Value(), d->GetSolution().At(t->GetNode()));

    // Deleted while bound, before any step: its slot empties and the next
    // step neither reads nor writes it.
    ASSERT_TRUE(c->GetTerminal(1)->IsBound());
    d->DetachPart(c, 0);
    delete c;
    compiles = StepCompileCount();
    ASSERT_TRUE(d->Step());
    EXPECT_EQ(StepCompileCount(), compiles + 1);
    EXPECT_TRUE(t->IsBound());
    EXPECT_EQ(t->Value(), d->GetSolution().At(t->GetNode()));
}

}  // namespace
