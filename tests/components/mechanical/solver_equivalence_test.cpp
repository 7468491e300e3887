// The solver's own factorisation (envelope storage, pattern kept from pass
// to pass, refactorisation from the first changed row, forward
// substitution from the first changed row) and the step's kept stamps (a
// pass after the first stamps again only the part whose model switched and
// the parts that stamp in every pass) against plain dense elimination of a
// wholly stamped system at every pass, on whole designs: every design of the table is
// stepped on both, and every node value, every terminal current, the passes
// of every step and the sequence of model switches must agree: bit for bit
// when the solver eliminates in node order as the oracle does, to rounding
// in the fill-reducing order it chooses. The passes of a step search by
// the solver's blocks (only the blocks a pass changed are solved and their
// parts asked again) and over every part in every pass: the two agree bit
// for bit in either order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "components/electronic/contacts.h"
#include "components/electronic/diodes.h"
#include "components/electronic/generators.h"
#include "components/electronic/lamps.h"
#include "components/electronic/reactive.h"
#include "components/electronic/resistive.h"
#include "core/circuit.h"
#include "core/class_links.h"
#include "core/companion_sources.h"
#include "core/component.h"
#include "core/design_file.h"
#include "core/design_version.h"
#include "core/flat_branches.h"
#include "core/headless_run.h"
#include "core/junction_events.h"
#include "core/solver/matrix.h"
#include "core/solver/state.h"
#include "core/terminal.h"
#include "platform/random.h"
#include "platform/services.h"
#include "support/core/dense_solve.h"
#include "support/core/step_components.h"
#include "support/core/step_designs.h"
#include "support/electronic/classroom_design.h"
#include "support/electronic/electronic_designs.h"
#include "support/electronic/ic_designs.h"
#include "support/electronic/junction_designs.h"
#include "support/electronic/logic_designs.h"
#include "support/mechanical/mechanical_designs.h"

namespace {

struct Switch {
    int step;
    int state;
    double input;
    const CState* model;
};

// A part asked for its next model switch in a pass of a step (the passes
// of a step counted from 0).
struct Ask {
    int step;
    int pass;
    const CComponent* part;
};

struct Trace {
    std::vector<std::vector<double>> values;    // per step: every node
    std::vector<std::vector<double>> currents;  // per step: every terminal
    std::vector<int> passes;
    std::vector<Switch> switches;
    uint64_t factorisations = 0;
    uint64_t rowsFactorised = 0;
    unsigned unknowns = 0;
    uint64_t forestBuilds = 0;
    uint64_t rankOneUpdates = 0;
    // The envelope of the last analysed pattern in node order and in the
    // order eliminated.
    size_t envelopeNode = 0;
    size_t envelope = 0;
    // Some analysed pattern was eliminated in another order than node order.
    bool reordered = false;
    // Every part asked, when asked for.
    std::vector<Ask> asks;
};

struct Recorder {
    Trace* trace;
    int step = 0;
    int pass = 0;
    static void OnSwitch(void* context, const CState* model) {
        auto* r = static_cast<Recorder*>(context);
        r->trace->switches.push_back({r->step, model->m_state, model->m_input, model});
        ++r->pass;
    }
    static void OnAsk(void* context, const CComponent* part) {
        auto* r = static_cast<Recorder*>(context);
        r->trace->asks.push_back({r->step, r->pass, part});
    }
};

// An edit made to a design between two steps (before step `step`).
using Edit = std::function<void(CCircuit& design, int step)>;

// compileEveryStep: the design is marked as changed before every step, so
// that the step is compiled anew each time (what a step that kept nothing
// would do).
// order: the solver's elimination order (the oracle eliminates in node
// order whatever it is).
// scope: how the passes after the first search (the oracle's are whole,
// its solves being its own).
// asks: every part asked is recorded in the trace.
Trace RunDesign(CCircuit& design, int steps, bool dense, const Edit& edit = nullptr, bool compileEveryStep = false,
                CMatrix::Order order = CMatrix::Order::kNodeOrder,
                CCircuit::PassScope passes = CCircuit::PassScope::kChangedBlocks, bool asks = false) {
    Trace t;
    ProcessRandom().Seed(1);
    design.GetSolver().SetEliminationOrder(order);
    design.SetPassScope(passes);
    std::unique_ptr<DenseSolveScope> scope;
    if (dense) scope = std::make_unique<DenseSolveScope>(design.GetSolver());
    Recorder recorder{&t};
    design.modelSwitchObserver = &Recorder::OnSwitch;
    design.modelSwitchContext = &recorder;
    if (asks) {
        design.eventAskObserver = &Recorder::OnAsk;
        design.eventAskContext = &recorder;
    }
    HeadlessRun run(design);
    for (int s = 0; s < steps; ++s) {
        recorder.step = s;
        recorder.pass = 0;
        if (edit) edit(design, s);
        if (compileEveryStep) NoteDesignChange();
        if (run.Run(1) != 1) break;
        const NodeSolution sol = design.GetSolution();
        t.values.emplace_back(sol.values, sol.values + sol.count);
        std::vector<double> currents;
        CPartIterator it(&design);
        while (CPart* p = it.Next())
            if (auto* c = dynamic_cast<CComponent*>(p))
                for (int k = 0; k < c->GetTerminalCount(); ++k) currents.push_back(c->GetTerminal(k)->Current());
        t.currents.push_back(std::move(currents));
        t.passes.push_back(design.GetLastStepPasses());
        const CMatrix& m = design.GetSolver();
        for (unsigned k = 0; k < m.GetUntiedCount() && !dense; ++k)
            t.reordered = t.reordered || m.GetEliminationPosition(k) != k;
    }
    design.modelSwitchObserver = nullptr;
    design.eventAskObserver = nullptr;
    t.factorisations = design.GetSolver().GetFactorisationCount();
    t.rowsFactorised = design.GetSolver().GetRowsFactorised();
    t.forestBuilds = design.GetSolver().GetForestBuildCount();
    t.rankOneUpdates = design.GetSolver().GetRankOneUpdateCount();
    t.unknowns = design.GetSolver().GetUntiedCount();
    t.envelopeNode = design.GetSolver().GetNodeOrderEnvelope();
    t.envelope = design.GetSolver().GetEnvelope();
    return t;
}

// The solver eliminates in the oracle's order with the oracle's operations,
// so the numbers agree bit for bit (far inside the 1e-9 that results may
// move by); a NaN agrees with a NaN.
bool Agree(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

void ExpectSame(const std::vector<std::vector<double>>& own, const std::vector<std::vector<double>>& dense,
                const char* what) {
    ASSERT_EQ(own.size(), dense.size()) << what;
    for (size_t s = 0; s < own.size(); ++s) {
        ASSERT_EQ(own[s].size(), dense[s].size()) << what << " at step " << s;
        for (size_t k = 0; k < own[s].size(); ++k)
            ASSERT_TRUE(Agree(own[s][k], dense[s][k]))
                << what << " " << k << " at step " << s << ": " << own[s][k] << " against " << dense[s][k];
    }
}

// Agreement to rounding: within `tolerance` of the oracle, relative to the
// oracle's value where that is above 1 (a floating node's 1e18 keeps its
// digits, not its units; a current that is a small difference of node
// values keeps the units of the values).
bool Near(double a, double b, double tolerance) {
    return Agree(a, b) || std::fabs(a - b) <= tolerance * std::max(1.0, std::fabs(b));
}

void ExpectNear(const std::vector<std::vector<double>>& own, const std::vector<std::vector<double>>& dense,
                const char* what, double tolerance) {
    ASSERT_EQ(own.size(), dense.size()) << what;
    for (size_t s = 0; s < own.size(); ++s) {
        ASSERT_EQ(own[s].size(), dense[s].size()) << what << " at step " << s;
        for (size_t k = 0; k < own[s].size(); ++k)
            ASSERT_TRUE(Near(own[s][k], dense[s][k], tolerance))
                << what << " " << k << " at step " << s << ": " << own[s][k] << " against " << dense[s][k];
    }
}

// The steps of a trace before `steps`.
Trace FirstSteps(const Trace& t, int steps) {
    Trace first = t;
    const size_t n = std::min(t.values.size(), static_cast<size_t>(steps));
    first.values.resize(n);
    first.currents.resize(n);
    first.passes.resize(std::min(t.passes.size(), n));
    first.switches.erase(std::remove_if(first.switches.begin(), first.switches.end(),
                                        [&](const Switch& s) { return s.step >= steps; }),
                         first.switches.end());
    return first;
}

// The same passes and the same models switched in the same order, their
// inputs equal (tolerance 0) or near.
// Switch inputs that rounding moves by more than the accepted values, in
// the fill-reducing order and with rank-one updates: in steps 29 and 33 of
// the rail-fed ladder a diode leaves off (state 0 to 2) at an input of
// 1.78e-6 V in one and 1.79e-6 V in the other (2.59e-6 and 2.56e-6 V).
// Its input is the difference of two node values in the middle of the
// step's passes, while diodes of its chain sit on their steepest segments
// (2^30 times the base slope) and the system is at its stiffest; the same
// diode switches in the same pass either way, and the accepted values
// agree to the tolerance of the row. Named by design and step.
struct RoundedInput {
    const char* row;
    int step;
    double tolerance;
};
const RoundedInput kRoundedInputs[] = {
    {"rail-fed diode ladder", 29, 1e-7},
    {"rail-fed diode ladder", 33, 1e-7},
};

// `row`: the design, for the inputs named above.
void ExpectSameSwitches(const Trace& own, const Trace& oracle, double tolerance, const char* row = "") {
    EXPECT_EQ(own.passes, oracle.passes);
    ASSERT_EQ(own.switches.size(), oracle.switches.size());
    for (size_t k = 0; k < own.switches.size(); ++k) {
        EXPECT_EQ(own.switches[k].step, oracle.switches[k].step) << "switch " << k;
        EXPECT_EQ(own.switches[k].state, oracle.switches[k].state) << "switch " << k;
        double within = tolerance;
        for (const RoundedInput& r : kRoundedInputs)
            if (tolerance > 0.0 && std::string(r.row) == row && r.step == own.switches[k].step) within = r.tolerance;
        EXPECT_TRUE(within > 0.0 ? Near(own.switches[k].input, oracle.switches[k].input, within)
                                    : Agree(own.switches[k].input, oracle.switches[k].input))
            << "switch " << k << " at step " << own.switches[k].step << ": " << own.switches[k].input << " against "
            << oracle.switches[k].input;
    }
}

// A divider on a battery, a resistor whose ends are joined to nothing, and
// a ring of three resistors with a current source across one of them,
// joined to nothing else: two blocks of the system that are singular.
std::unique_ptr<CCircuit> FloatingParts() {
    auto design = MakeResistorGrid(3, 3);
    ElectronicLayout lay(*design);
    lay.Place(new CResistor, CPoint(96, 1200));
    auto* a = lay.Place(new CResistor, CPoint(400, 1200));
    auto* b = lay.Place(new CResistor, CPoint(600, 1200));
    auto* c = lay.Place(new CResistor, CPoint(800, 1200));
    auto* source = lay.Place(new CCurrent, CPoint(1000, 1200));
    lay.Tie(*a, 1, *b, 0);
    lay.Tie(*b, 1, *c, 0);
    lay.Tie(*c, 1, *a, 0);
    lay.Tie(*source, 0, *b, 0);
    lay.Tie(*source, 1, *b, 1);
    return design;
}

// The step-diode chain with some of its parts changed: every other diode
// stamps nothing while it is off, so a pass that stamps again only the
// switched part meets a different number of stamps; or the series resistor
// follows the last solve, so that it must be stamped in every pass.
std::unique_ptr<CCircuit> ChainWith(bool openDiodes, bool followingResistor) {
    auto design = MakeDiodeChain(20, 1000.0, 0.0, 40.0, 20.0, 1000.0);
    int diodes = 0;
    CPartIterator it(design.get());
    while (CPart* p = it.Next()) {
        if (auto* d = dynamic_cast<CStepDiode*>(p)) d->openWhenOff = openDiodes && diodes++ % 2 == 0;
        if (auto* r = dynamic_cast<CStepResistor*>(p)) r->followsSolution = followingResistor;
    }
    return design;
}

// The components of a design's COMPONENTS group of one class, in list order.
template <class C>
std::vector<C*> PartsOf(CCircuit& design) {
    std::vector<C*> parts;
    for (CPart* p = design.GroupFirst(kGroupComponents); p; p = p->next)
        if (auto* c = dynamic_cast<C*>(p)) parts.push_back(c);
    return parts;
}

// Edits between steps, each at a step of its own. A part taken out is
// deleted at once, as the program's delete command does: a step that kept
// naming it would read freed memory.
void EditLadder(CCircuit& design, int step) {
    if (step == 8) {
        // A resistor added across the last capacitor.
        CStepCapacitor* last = PartsOf<CStepCapacitor>(design).back();
        auto* r = new CStepResistor;
        r->ohms = 50.0;
        r->AttachToCircuit(&design);
        r->GetTerminal(0)->node = last->GetTerminal(0)->node;
        r->GetTerminal(1)->node = last->GetTerminal(1)->node;
        design.AddChild(r);
    } else if (step == 16) {
        // The fifth capacitor taken out.
        CStepCapacitor* c = PartsOf<CStepCapacitor>(design).at(4);
        ASSERT_TRUE(design.RemoveChild(c));
        delete c;
    } else if (step == 24) {
        // A resistor's value changed (no part added or taken).
        PartsOf<CStepResistor>(design).front()->ohms = 200.0;
    }
}

// A resistor whose current rating the ladder's current exceeds: its own
// rating check destroys it at the end of the step, and it takes no part
// from the next step on.
void LowerRating(CCircuit& design, int step) {
    if (step == 10) PartsOf<CStepResistor>(design).at(2)->maxI = 1e-4;
}

void ChangeRate(CCircuit& design, int step) {
    if (step == 12) design.SetSampleRate(500.0);
}

struct Case {
    const char* name;
    std::function<std::unique_ptr<CCircuit>()> build;
    int steps;
    // Models switch during the steps (so that passes after the first are
    // stamped from the kept stamps of the pass before).
    bool switches = false;
    // Made to the design between steps.
    Edit edit = nullptr;
};

const Case kCases[] = {
    {"rc ladder", [] { return MakeRcLadder(60); }, 40},
    {"resistor grid", [] { return MakeResistorGrid(9, 11); }, 5},
    {"diode chain (step diodes)", [] { return MakeDiodeChain(30, 1000.0, 0.0, 40.0, 20.0, 1000.0); }, 120, true},
    {"diodes that open when off", [] { return ChainWith(true, false); }, 120, true},
    {"resistor that follows the last solve", [] { return ChainWith(false, true); }, 120, true},
    {"diode chain (junction diodes)", [] { return BuildDiodeChain(12); }, 60, true},
    {"inverter chain", [] { return BuildInverterChain(10); }, 60, true},
    {"counter ripple", [] { return BuildCounterRipple(4); }, 80},
    {"transistor stages", [] { return BuildInverterLadder(5); }, 60, true},
    {"transistor switch", [] { return BuildTransistorSwitchExample(); }, 30, true},
    {"555 astable", [] { return BuildAstable(1000.0, 10000.0, 1e-6, 20000.0); }, 400},
    {"chain and gears", [] { return BuildChainAndGears(); }, 40},
    {"cog train", [] { return BuildCogTrain(6); }, 40},
    {"flywheel coupling", [] { return BuildFlywheelCoupling(); }, 40},
    {"floating parts", [] { return FloatingParts(); }, 10},
    {"conducting diode ladder", [] { return MakeDiodeLadder(12); }, 120, true},
    {"rail-fed diode ladder", [] { return MakeRailDiodeLadder(30); }, 100, true},
    {"classroom of six desks", [] { return BuildClassroom(6); }, 60, true},
    {"design edited between steps", [] { return MakeRcLadder(12); }, 32, false, EditLadder},
    {"part destroyed mid run", [] { return MakeRcLadder(8, 100.0, 1e-4); }, 24, false, LowerRating},
    {"rate changed mid run", [] { return MakeDiodeLadder(6); }, 40, true, ChangeRate},
    {"rc ladder at rest", [] { return MakeRcLadder(10, 1000.0, 1e-6, 0.0); }, 10},
    {"rc ladder, rate changed mid run", [] { return MakeRcLadder(20); }, 40, false, ChangeRate},
};

class SolverEquivalence : public testing::TestWithParam<Case> {};

std::string CaseName(const testing::TestParamInfo<Case>& info) {
    std::string name = info.param.name;
    std::replace_if(name.begin(), name.end(), [](char ch) { return !std::isalnum(ch); }, '_');
    return name;
}

// Rows whose node order the solver does not keep: their node numbers leave
// a wider envelope than the circuit needs (the rail-fed ladder's by its
// edit history, 552 entries against 93), or blocks of the system that are
// independent lie interleaved in node order.
const char* const kReorderedRows[] = {"rail-fed diode ladder", "floating parts", "555 astable",
                                      "classroom of six desks"};

// One row of the table against the oracle, in node order (bit for bit) or
// in the order the solver chooses (to rounding, bit for bit where it
// chose node order).
void ExpectLikeDense(const Case& c, const Trace& own, const Trace& dense, bool nodeOrder) {
    EXPECT_GT(own.unknowns, 0u);
    if (c.switches) {
        EXPECT_FALSE(own.switches.empty()) << "the design never switches a model";
    }
    EXPECT_LE(own.envelope, own.envelopeNode);
    for (const char* row : kReorderedRows)
        if (!nodeOrder && std::string(row) == c.name) {
            EXPECT_TRUE(own.reordered);
            EXPECT_LT(own.envelope, own.envelopeNode);
        }
    if (nodeOrder || !own.reordered) {
        EXPECT_FALSE(own.reordered);
        ExpectSame(own.values, dense.values, "node");
        ExpectSame(own.currents, dense.currents, "terminal current");
        ExpectSameSwitches(own, dense, 0.0);
        return;
    }
    ExpectNear(own.values, dense.values, "node", 1e-12);
    ExpectNear(own.currents, dense.currents, "terminal current", 1e-12);
    ExpectSameSwitches(own, dense, 1e-12, c.name);
}

// The search by blocks and the search of every part in every pass give
// the same trace, bit for bit.
void ExpectIdenticalRuns(const Trace& blocks, const Trace& whole) {
    ExpectSame(blocks.values, whole.values, "node");
    ExpectSame(blocks.currents, whole.currents, "terminal current");
    ExpectSameSwitches(blocks, whole, 0.0);
}

// Each design in node order (the oracle's numbers bit for bit) and in the
// order the solver chooses (the oracle's to rounding, 1e-12; where the
// chosen order is node order, bit for bit too). Either way every step
// takes the oracle's passes and switches the oracle's models in its order:
// no row meets a near-tie that rounding breaks the other way (the
// switch inputs that rounding moves further are named above). In each
// order the passes search by blocks and over every part, bit for bit alike.
TEST_P(SolverEquivalence, StepsAgreeWithDenseElimination) {
    UiService quiet;
    ServiceScope services(&quiet);
    LinkStepComponentClasses();
    const Case& c = GetParam();
    auto denseDesign = c.build();
    ASSERT_TRUE(denseDesign);
    const Trace dense = RunDesign(*denseDesign, c.steps, true, c.edit);
    for (const CMatrix::Order order : {CMatrix::Order::kNodeOrder, CMatrix::Order::kFillReducing}) {
        Trace whole;
        for (const CCircuit::PassScope scope :
             {CCircuit::PassScope::kWholeDesign, CCircuit::PassScope::kChangedBlocks}) {
            const bool nodeOrder = order == CMatrix::Order::kNodeOrder;
            const bool byBlocks = scope == CCircuit::PassScope::kChangedBlocks;
            SCOPED_TRACE(nodeOrder ? "node order" : "fill-reducing order");
            SCOPED_TRACE(byBlocks ? "passes by blocks" : "whole passes");
            auto ownDesign = c.build();
            const Trace own = RunDesign(*ownDesign, c.steps, false, c.edit, false, order, scope);
            ASSERT_EQ(own.values.size(), static_cast<size_t>(c.steps)) << "steps refused";
            if (byBlocks) ExpectIdenticalRuns(own, whole);
            else whole = own;
            ExpectLikeDense(c, own, dense, nodeOrder);
        }
    }
}

// The step is compiled once and kept while the design stays the same: a
// design edited between steps (a part added, a part taken out, a value
// changed, a part destroyed by its rating, the rate changed) steps exactly
// as when the step is compiled anew before every step, and the edit shows
// in the steps after it.
class KeptStep : public testing::TestWithParam<Case> {};

TEST_P(KeptStep, FollowsEdits) {
    const Case& c = GetParam();
    UiService quiet;
    ServiceScope services(&quiet);
    LinkStepComponentClasses();
    auto keptDesign = c.build();
    auto freshDesign = c.build();
    auto plainDesign = c.build();
    uint64_t before = StepCompileCount();
    const CMatrix::Order chosen = CMatrix::Order::kFillReducing;
    const Trace kept = RunDesign(*keptDesign, c.steps, false, c.edit, false, chosen);
    const uint64_t compiles = StepCompileCount() - before;
    before = StepCompileCount();
    const Trace fresh = RunDesign(*freshDesign, c.steps, false, c.edit, true, chosen);
    const uint64_t freshCompiles = StepCompileCount() - before;
    const Trace plain = RunDesign(*plainDesign, c.steps, false);
    ASSERT_EQ(kept.values.size(), static_cast<size_t>(c.steps));
    ExpectSame(kept.values, fresh.values, "node");
    ExpectSame(kept.currents, fresh.currents, "terminal current");
    EXPECT_EQ(kept.passes, fresh.passes);
    EXPECT_EQ(kept.switches.size(), fresh.switches.size());
    // Compiled again only after edits, not at every step.
    EXPECT_GE(compiles, 2u);
    EXPECT_LT(compiles, static_cast<uint64_t>(c.steps) / 2);
    EXPECT_EQ(freshCompiles, static_cast<uint64_t>(c.steps));
    // The edit made a difference.
    EXPECT_NE(kept.values.back(), plain.values.back());
}

INSTANTIATE_TEST_SUITE_P(Designs, SolverEquivalence, testing::ValuesIn(kCases), CaseName);

// Every example design steps alike in node order and in the order the
// solver chooses: the same passes and model switches, values and currents
// to rounding (1e-12), bit for bit where the chosen order is node order;
// and in either order alike with the passes searched by blocks and over
// every part, bit for bit.
TEST(SolverEquivalence, EveryExampleStepsAlikeInEitherOrder) {
    UiService quiet;
    ServiceScope services(&quiet);
    LinkStepComponentClasses();
    LinkElectronicClasses();
    std::vector<std::filesystem::path> examples;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(VEXO_SOURCE_DIR) + "/examples"))
        if (entry.path().extension() == ".wzn") examples.push_back(entry.path());
    std::sort(examples.begin(), examples.end());
    ASSERT_FALSE(examples.empty());
    for (const auto& path : examples) {
        SCOPED_TRACE(path.filename().string());
        DesignLoadResult nodeLoaded = LoadDesignFile(path.string());
        DesignLoadResult chosenLoaded = LoadDesignFile(path.string());
        ASSERT_TRUE(nodeLoaded.design && chosenLoaded.design) << nodeLoaded.error;
        const Trace node = RunDesign(*nodeLoaded.design, 300, false, nullptr, false, CMatrix::Order::kNodeOrder);
        const Trace chosen =
            RunDesign(*chosenLoaded.design, 300, false, nullptr, false, CMatrix::Order::kFillReducing);
        ASSERT_EQ(node.values.size(), chosen.values.size());
        for (const CMatrix::Order order : {CMatrix::Order::kNodeOrder, CMatrix::Order::kFillReducing}) {
            SCOPED_TRACE(order == CMatrix::Order::kNodeOrder ? "whole passes, node order"
                                                             : "whole passes, fill-reducing order");
            DesignLoadResult wholeLoaded = LoadDesignFile(path.string());
            ASSERT_TRUE(wholeLoaded.design);
            ExpectIdenticalRuns(order == CMatrix::Order::kNodeOrder ? node : chosen,
                                RunDesign(*wholeLoaded.design, 300, false, nullptr, false, order,
                                          CCircuit::PassScope::kWholeDesign));
        }
        const double tolerance = chosen.reordered ? 1e-12 : 0.0;
        if (tolerance > 0.0) {
            ExpectNear(chosen.values, node.values, "node", tolerance);
            ExpectNear(chosen.currents, node.currents, "terminal current", tolerance);
        } else {
            ExpectSame(chosen.values, node.values, "node");
            ExpectSame(chosen.currents, node.currents, "terminal current");
        }
        ExpectSameSwitches(chosen, node, tolerance);
    }
}

// With rank-one updates of the kept factors (a model switch whose change
// of the system is one outer product corrects the solution instead of
// refactorising), the numbers agree with elimination to rounding: within
// 1e-9 of the oracle (in node order). Forced off, the step is the
// oracle's bit for bit. Either way every step takes the oracle's passes
// and switches the oracle's models in the same order.
//
// Rows whose switch order departs from the oracle's with the updates on:
// in step 22 of both, after some 400 switches whose inputs agreed to about
// 1e-13, one diode switches where the oracle switches another (their
// crossings within the step lie closer than the updates' rounding), and
// the passes and the later values follow that other, still valid, order.
// Up to that step they must agree as every other row does.
struct NearTie {
    const char* row;
    int agreesBefore;
};
const NearTie kNearTies[] = {
    {"diodes that open when off", 22},
    {"resistor that follows the last solve", 22},
};

const char* const kUpdatedRows[] = {"diode chain (step diodes)", "diode chain (junction diodes)", "transistor stages",
                                   "conducting diode ladder", "classroom of six desks"};

class RankOneUpdates : public testing::TestWithParam<Case> {};

TEST_P(RankOneUpdates, ForcedOnAndOffAgreeWithDenseElimination) {
    UiService quiet;
    ServiceScope services(&quiet);
    LinkStepComponentClasses();
    const Case& c = GetParam();
    auto denseDesign = c.build();
    ASSERT_TRUE(denseDesign);
    const Trace dense = RunDesign(*denseDesign, c.steps, true, c.edit);
    const struct {
        CMatrix::RankOne mode;
        CMatrix::Order order;
        const char* name;
    } settings[] = {
        {CMatrix::RankOne::Off, CMatrix::Order::kNodeOrder, "updates forced off"},
        {CMatrix::RankOne::On, CMatrix::Order::kNodeOrder, "updates forced on"},
        {CMatrix::RankOne::On, CMatrix::Order::kFillReducing, "updates forced on, fill-reducing order"},
    };
    for (const auto& setting : settings) {
        const bool on = setting.mode == CMatrix::RankOne::On;
        SCOPED_TRACE(setting.name);
        auto design = c.build();
        design->GetSolver().SetRankOneUpdates(setting.mode);
        Trace own = RunDesign(*design, c.steps, false, c.edit, false, setting.order);
        ASSERT_EQ(own.values.size(), static_cast<size_t>(c.steps)) << "steps refused";
        Trace oracle = dense;
        if (on) {
            for (const NearTie& t : kNearTies)
                if (std::string(t.row) == c.name) {
                    own = FirstSteps(own, t.agreesBefore);
                    oracle = FirstSteps(dense, t.agreesBefore);
                }
        }
        if (on) {
            ExpectNear(own.values, oracle.values, "node", 1e-9);
            ExpectNear(own.currents, oracle.currents, "terminal current", 1e-9);
        } else {
            ExpectSame(own.values, oracle.values, "node");
            ExpectSame(own.currents, oracle.currents, "terminal current");
            EXPECT_EQ(own.rankOneUpdates, 0u);
        }
        ExpectSameSwitches(own, oracle, on ? 1e-9 : 0.0, c.name);
        // The rows of diodes and transistors switch by rank-one changes.
        if (on) {
            for (const char* row : kUpdatedRows) {
                if (std::string(row) == c.name) {
                    EXPECT_GT(own.rankOneUpdates, 0u);
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Designs, RankOneUpdates, testing::ValuesIn(kCases), CaseName);

std::vector<Case> EditedCases() {
    std::vector<Case> edited;
    for (const Case& c : kCases)
        if (c.edit) edited.push_back(c);
    return edited;
}

INSTANTIATE_TEST_SUITE_P(EditedDesigns, KeptStep, testing::ValuesIn(EditedCases()), CaseName);

// A ladder with a switch across its fourth capacitor, open at first.
std::unique_ptr<CCircuit> SwitchedLadder() {
    auto design = MakeRcLadder(12);
    CStepCapacitor* c = PartsOf<CStepCapacitor>(*design).at(3);
    auto* sw = new CSPST;
    sw->AttachToCircuit(design.get());
    sw->GetTerminal(0)->node = c->GetTerminal(0)->node;
    sw->GetTerminal(1)->node = c->GetTerminal(1)->node;
    design->AddChild(sw);
    return design;
}

// The switch closed before step 10 and opened again before step 20, as the
// user's click leaves it: only its state changes, not the design's parts.
void FlipSwitch(CCircuit& design, int step) {
    if (step == 10 || step == 20) PartsOf<CSPST>(design).front()->displayState = step == 10 ? 1 : 0;
}

// The ideal links' forest is kept from step to step while the links
// collected join the same nodes in the same order, and built again when a
// link comes or goes; the oracle builds it anew in every step. Values,
// currents, passes and switches agree bit for bit either way.
TEST(SolverEquivalence, LinkForestIsKeptWhileTheLinksStay) {
    UiService quiet;
    ServiceScope services(&quiet);
    LinkStepComponentClasses();
    const struct {
        const char* name;
        std::function<std::unique_ptr<CCircuit>()> build;
        int steps;
        Edit edit;
        uint64_t builds;  // of the forest on the production path; 0: fewer than the steps
    } cases[] = {
        // Built, built again when the switch closes and when it opens.
        {"switch closed and opened", SwitchedLadder, 30, FlipSwitch, 3},
        // Sources whose values change in every step: the offsets move, the
        // forest stays.
        {"555 astable", [] { return BuildAstable(1000.0, 10000.0, 1e-6, 20000.0); }, 200, nullptr, 0},
        {"inverter chain", [] { return BuildInverterChain(10); }, 60, nullptr, 0},
        {"classroom", [] { return BuildClassroom(4); }, 60, nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto ownDesign = c.build();
        auto denseDesign = c.build();
        const Trace own = RunDesign(*ownDesign, c.steps, false, c.edit);
        const Trace dense = RunDesign(*denseDesign, c.steps, true, c.edit);
        ASSERT_EQ(own.values.size(), static_cast<size_t>(c.steps));
        ExpectSame(own.values, dense.values, "node");
        ExpectSame(own.currents, dense.currents, "terminal current");
        EXPECT_EQ(own.passes, dense.passes);
        EXPECT_EQ(own.switches.size(), dense.switches.size());
        EXPECT_EQ(dense.forestBuilds, static_cast<uint64_t>(c.steps));
        if (c.builds) {
            EXPECT_EQ(own.forestBuilds, c.builds);
        } else {
            EXPECT_LT(own.forestBuilds, static_cast<uint64_t>(c.steps) / 10);
        }
    }
    // The switch made a difference: closed, it ties its two nodes.
    auto switched = SwitchedLadder();
    auto plain = SwitchedLadder();
    const Trace flipped = RunDesign(*switched, 15, false, FlipSwitch);
    const Trace open = RunDesign(*plain, 15, false);
    EXPECT_LT(flipped.unknowns, open.unknowns);
    EXPECT_NE(flipped.values.back(), open.values.back());
}

// The step asks the diodes' models directly (core/junction_events.h):
// the same transitions, passes, values and currents as asking every diode
// through its FindNextEvent, on the junction diodes, the step diodes and
// the LEDs of the classroom.
TEST(SolverEquivalence, JunctionSearchAsksAsThePartsDo) {
    UiService quiet;
    ServiceScope services(&quiet);
    LinkStepComponentClasses();
    const std::vector<const CRuntimeClass*> classes = {RUNTIME_CLASS(CDiode), RUNTIME_CLASS(CLED),
                                                       RUNTIME_CLASS(CStepDiode)};
    const struct {
        const char* name;
        std::function<std::unique_ptr<CCircuit>()> build;
        int steps;
    } designs[] = {
        {"junction diodes", [] { return BuildDiodeChain(12); }, 60},
        {"step diodes", [] { return MakeDiodeLadder(12); }, 120},
        {"classroom", [] { return BuildClassroom(4); }, 60},
    };
    for (const auto& d : designs) {
        SCOPED_TRACE(d.name);
        auto direct = d.build();
        const Trace viaModels = RunDesign(*direct, d.steps, false);
        std::vector<JunctionEventReader> readers;
        for (const CRuntimeClass* cls : classes) {
            readers.push_back(FindJunctionEvent(cls));
            ASSERT_NE(readers.back(), nullptr) << cls->m_lpszClassName;
            RegisterJunctionEvent(cls, nullptr);
        }
        auto asked = d.build();
        const Trace viaParts = RunDesign(*asked, d.steps, false);
        for (size_t k = 0; k < classes.size(); ++k) RegisterJunctionEvent(classes[k], readers[k]);
        ASSERT_FALSE(viaModels.switches.empty());
        ExpectSame(viaModels.values, viaParts.values, "node");
        ExpectSame(viaModels.currents, viaParts.currents, "terminal current");
        EXPECT_EQ(viaModels.passes, viaParts.passes);
        ASSERT_EQ(viaModels.switches.size(), viaParts.switches.size());
        for (size_t k = 0; k < viaModels.switches.size(); ++k) {
            EXPECT_EQ(viaModels.switches[k].step, viaParts.switches[k].step);
            EXPECT_EQ(viaModels.switches[k].state, viaParts.switches[k].state);
            EXPECT_TRUE(Agree(viaModels.switches[k].input, viaParts.switches[k].input));
        }
    }
}

// A settled step keeps the stamps of the parts whose stamps follow only a
// number of their own (KeptStampInput) from the step before: in the RC
// ladder only the resistor on the source's tied node stamps again in the
// system pass; a value changed without any design change (the table above
// shows the results stay those of the oracle) stamps that one part again.
TEST(SolverEquivalence, SettledStepsKeepTheResistorsStamps) {
    UiService quiet;
    ServiceScope services(&quiet);
    LinkStepComponentClasses();
    auto design = MakeRcLadder(20);
    HeadlessRun run(*design);
    ASSERT_EQ(run.Run(3), 3);
    // Calls per step: the link collection (none: resistors add no links),
    // the system pass and the branch-current pass.
    auto callsOfOneStep = [&] {
        const uint64_t before = CStepResistor::stampCalls;
        EXPECT_EQ(run.Run(1), 1);
        return CStepResistor::stampCalls - before;
    };
    const uint64_t settled = callsOfOneStep();
    const auto resistors = PartsOf<CStepResistor>(*design);
    ASSERT_EQ(resistors.size(), 20u);
    // The branch-current pass asks every resistor; the system pass at most
    // those on tied nodes.
    EXPECT_LE(settled, resistors.size() + 2);
    EXPECT_EQ(callsOfOneStep(), settled);
    // A resistor away from the source: neither end tied.
    const CMatrix& m = design->GetSolver();
    CStepResistor* changed = nullptr;
    for (CStepResistor* r : resistors)
        if (!m.GetDepth(r->GetTerminal(0)->node) && !m.GetDepth(r->GetTerminal(1)->node)) changed = r;
    ASSERT_NE(changed, nullptr);
    const double before = design->GetSolution().values[changed->GetTerminal(0)->node];
    changed->ohms = 400.0;
    EXPECT_EQ(callsOfOneStep(), settled + 1);
    EXPECT_EQ(callsOfOneStep(), settled);
    EXPECT_NE(design->GetSolution().values[changed->GetTerminal(0)->node], before);
}

// A capacitor's stamps follow its companion model's conductance and current
// (core/companion_sources.h): while the conductance keeps its bits, a
// settled step writes the capacitor's right-hand side from the current in
// place of calling its Stamp, and gives bit for bit what stamping every
// capacitor gives, also when the current is zero, when the rate changes
// the conductances and on the real capacitors of the classroom.
TEST(SolverEquivalence, CompanionSourcesAreWrittenAsTheirStampsWouldBe) {
    UiService quiet;
    ServiceScope services(&quiet);
    LinkStepComponentClasses();
    const std::vector<const CRuntimeClass*> classes = {RUNTIME_CLASS(CStepCapacitor), RUNTIME_CLASS(CCapacitor),
                                                       RUNTIME_CLASS(CECapacitor)};
    const struct {
        const char* name;
        std::function<std::unique_ptr<CCircuit>()> build;
        int steps;
        Edit edit;
    } designs[] = {
        {"rc ladder", [] { return MakeRcLadder(30); }, 30, nullptr},
        {"rc ladder at rest", [] { return MakeRcLadder(10, 1000.0, 1e-6, 0.0); }, 10, nullptr},
        {"rc ladder at rest, then driven", [] { return MakeRcLadder(10, 1000.0, 1e-6, 0.0); }, 12,
         [](CCircuit& design, int step) {
             if (step == 4) PartsOf<CStepSource>(design).at(0)->volts = 5.0;
         }},
        {"rc ladder, rate changed", [] { return MakeRcLadder(20); }, 40, ChangeRate},
        {"classroom", [] { return BuildClassroom(4); }, 60, nullptr},
    };
    auto bits = [](double v) {
        uint64_t b;
        std::memcpy(&b, &v, sizeof b);
        return b;
    };
    auto expectIdentical = [&](const std::vector<std::vector<double>>& a, const std::vector<std::vector<double>>& b,
                               const char* what) {
        ASSERT_EQ(a.size(), b.size()) << what;
        for (size_t s = 0; s < a.size(); ++s) {
            ASSERT_EQ(a[s].size(), b[s].size()) << what << " at step " << s;
            for (size_t k = 0; k < a[s].size(); ++k)
                ASSERT_EQ(bits(a[s][k]), bits(b[s][k]))
                    << what << " " << k << " at step " << s << ": " << a[s][k] << " against " << b[s][k];
        }
    };
    for (const auto& d : designs) {
        SCOPED_TRACE(d.name);
        auto written = d.build();
        const Trace viaSources = RunDesign(*written, d.steps, false, d.edit);
        std::vector<CompanionSourceReader> readers;
        for (const CRuntimeClass* cls : classes) {
            readers.push_back(FindCompanionSource(cls));
            ASSERT_NE(readers.back(), nullptr) << cls->m_lpszClassName;
            RegisterCompanionSource(cls, nullptr);
        }
        auto stamped = d.build();
        const Trace viaStamps = RunDesign(*stamped, d.steps, false, d.edit);
        for (size_t k = 0; k < classes.size(); ++k) RegisterCompanionSource(classes[k], readers[k]);
        ASSERT_EQ(viaSources.values.size(), static_cast<size_t>(d.steps));
        expectIdentical(viaSources.values, viaStamps.values, "node");
        expectIdentical(viaSources.currents, viaStamps.currents, "terminal current");
        EXPECT_EQ(viaSources.passes, viaStamps.passes);
    }

    // In the settled RC ladder no pass calls the capacitors' Stamp (the
    // branch currents come from their flat branches, core/flat_branches.h),
    // nor at rest: a current that keeps its bits keeps every contribution,
    // even one that has not yet told which contributions follow it.
    for (const double volts : {5.0, 0.0}) {
        SCOPED_TRACE(volts);
        auto design = MakeRcLadder(20, 1000.0, 1e-6, volts);
        HeadlessRun run(*design);
        ASSERT_EQ(run.Run(3), 3);
        const uint64_t before = CStepCapacitor::stampCalls;
        ASSERT_EQ(run.Run(1), 1);
        EXPECT_EQ(CStepCapacitor::stampCalls - before, 0u);
    }
}

// The step reads the plain parts' results, checks their ratings and
// computes the resistors' and capacitors' branch currents from its own flat
// lists (core/flat_branches.h). Every number and display state a part or
// terminal holds after each step is, bit for bit, what the parts' own calls
// give: on tied nodes (the source's), on terminals joined to nothing, for
// a part destroyed by its rating, a part selected, the real parts of the
// classroom and the example whose fuse blows.
TEST(SolverEquivalence, FlatStepDataGivesWhatThePartsOwnCallsGive) {
    UiService quiet;
    ServiceScope services(&quiet);
    LinkStepComponentClasses();
    LinkElectronicClasses();
    struct State {
        std::vector<uint64_t> numbers;
        std::vector<int64_t> codes;
    };
    auto bits = [](double v) {
        uint64_t b;
        std::memcpy(&b, &v, sizeof b);
        return b;
    };
    // Everything a step leaves in the parts and terminals.
    auto snapshot = [&](CCircuit& design) {
        State st;
        const NodeSolution sol = design.GetSolution();
        for (size_t k = 0; k < sol.count; ++k) st.numbers.push_back(bits(sol.values[k]));
        CPartIterator it(&design);
        while (CPart* p = it.Next()) {
            auto* c = dynamic_cast<CComponent*>(p);
            if (!c) continue;
            st.numbers.push_back(bits(c->power));
            st.codes.push_back(c->overPowerPending);
            st.codes.push_back(c->IsDestroyed());
            st.codes.push_back(c->displayState);
            for (CTerminal* t : c->Terminals()) {
                for (double v : {t->Value(), t->Current(), t->CurrentAccumulator()}) st.numbers.push_back(bits(v));
                for (int64_t v : {int64_t{t->direction}, int64_t{t->markerCode}, int64_t{t->level},
                                  int64_t{t->logicLevel}, int64_t{t->previousMarkerCode}, int64_t{t->previousLevel},
                                  int64_t{t->ownerDestroyed}})
                    st.codes.push_back(v);
            }
        }
        return st;
    };
    auto example = [](const char* name) {
        return [name] {
            DesignLoadResult loaded = LoadDesignFile(std::string(VEXO_SOURCE_DIR) + "/examples/" + name);
            EXPECT_NE(loaded.design, nullptr) << loaded.error;
            return std::move(loaded.design);
        };
    };
    // Over its power on one step only (pending, then cleared), on two steps
    // in a row (destroyed on the second), the rating restored by then.
    auto powerOver = [](CCircuit& design, int step) {
        std::vector<CStepResistor*> r = PartsOf<CStepResistor>(design);
        if (step == 5 || step == 10 || step == 11) r.at(step == 5 ? 1 : 3)->maxP = 0.0;
        if (step == 6 || step == 12) r.at(step == 6 ? 1 : 3)->maxP = kUnrated;
    };
    // The real parts of the board: a resistor selected and let go, one
    // made a short (its current is a link's), and, one at a time, an LED,
    // a lamp and a fuse over their ratings.
    auto boardEdits = [](CCircuit& design, int step) {
        if (step == 2) PartsOf<CResistor>(design).at(0)->selected = 1;
        if (step == 6) PartsOf<CResistor>(design).at(0)->selected = 0;
        if (step == 3) SetLabelValue(*PartsOf<CResistor>(design).at(1), 0.0, kPrefixNone);
        if (step == 8) PartsOf<CLED>(design).at(2)->maxI = 1e-3;
        if (step == 10) PartsOf<CBulb>(design).at(3)->maxV = 1.0;
        if (step == 12) SetLabelValue(*PartsOf<CFuse>(design).at(0), 1.0, kPrefixMilli);
    };
    auto indestructibleBoard = [] {
        auto design = BuildIndicatorBoard(4);
        design->SetStoredFlags(design->GetStoredFlags() | kIndestructible);
        return design;
    };
    // Between steps, parts leave the design and come back, and a terminal's
    // value is written from outside: the terminals the step reads itself
    // answer what their own fields would.
    std::vector<std::unique_ptr<CPart>> lifted;
    auto liftAndReturn = [&lifted](CCircuit& design, int step) {
        if (step == 4) {
            CStepResistor* r = PartsOf<CStepResistor>(design).at(2);
            ASSERT_TRUE(design.RemoveChild(r));
            lifted.emplace_back(r);
        }
        if (step == 7) design.AddChild(lifted.back().release());
    };
    auto deleteOne = [](CCircuit& design, int step) {
        if (step != 4) return;
        PartsOf<CStepCapacitor>(design).at(1)->selected = 1;
        design.DeleteSelection(0);
    };
    auto writeValue = [](CCircuit& design, int step) {
        if (step == 4) PartsOf<CStepCapacitor>(design).at(3)->GetTerminal(0)->SetValue(1.5);
        if (step == 6) PartsOf<CStepResistor>(design).at(3)->GetTerminal(1)->SetCurrent(-2.0);
    };
    // A power over the rating, then one that is not a number (the source
    // gives none for a step): the pending mark stays for the step after.
    auto powerNotANumber = [](CCircuit& design, int step) {
        if (step == 5) PartsOf<CStepResistor>(design).at(1)->maxP = 0.0;
        if (step == 6) PartsOf<CStepSource>(design).at(0)->volts = std::nan("");
        if (step == 7) PartsOf<CStepSource>(design).at(0)->volts = 5.0;
    };
    auto selectSecondResistor = [](CCircuit& design, int step) {
        if (step == 5) PartsOf<CStepResistor>(design).at(1)->selected = 1;
        if (step == 9) PartsOf<CStepResistor>(design).at(1)->selected = 0;
    };
    const struct {
        const char* name;
        std::function<std::unique_ptr<CCircuit>()> build;
        int steps;
        Edit edit;
        bool destroys;  // some part is destroyed by the end
    } designs[] = {
        {"rc ladder", [] { return MakeRcLadder(30); }, 30, selectSecondResistor, false},
        {"floating parts", [] { return FloatingParts(); }, 10, nullptr, true},
        {"part destroyed mid run", [] { return MakeRcLadder(8, 100.0, 1e-4); }, 24, LowerRating, true},
        {"power over on two steps", [] { return MakeRcLadder(8, 100.0, 1e-4); }, 16, powerOver, true},
        {"indicator board", [] { return BuildIndicatorBoard(5); }, 20, boardEdits, true},
        {"indestructible board", indestructibleBoard, 20, boardEdits, false},
        {"rc ladder, rate changed", [] { return MakeRcLadder(20); }, 40, ChangeRate, false},
        {"resistor lifted and put back", [] { return MakeRcLadder(6); }, 12, liftAndReturn, false},
        {"capacitor deleted", [] { return MakeRcLadder(6); }, 12, deleteOne, false},
        {"values written from outside", [] { return MakeRcLadder(6); }, 12, writeValue, false},
        {"power not a number", [] { return MakeResistorGrid(3, 3, 100.0); }, 12, powerNotANumber, true},
        {"classroom", [] { return BuildClassroom(4); }, 60, nullptr, false},
        {"fuse-blows.wzn", example("fuse-blows.wzn"), 120, nullptr, true},
        {"rc-charging.wzn", example("rc-charging.wzn"), 60, nullptr, false},
        {"transistor-switch.wzn", example("transistor-switch.wzn"), 40, nullptr, false},
    };
    auto run = [&](CCircuit& design, int steps, const Edit& edit) {
        std::vector<State> states;
        ProcessRandom().Seed(1);
        HeadlessRun runner(design);
        for (int s = 0; s < steps; ++s) {
            if (edit) edit(design, s);
            if (runner.Run(1) != 1) break;
            states.push_back(snapshot(design));
        }
        return states;
    };
    for (const auto& d : designs) {
        SCOPED_TRACE(d.name);
        auto flatDesign = d.build();
        auto ownDesign = d.build();
        ASSERT_TRUE(flatDesign && ownDesign);
        const std::vector<State> flat = run(*flatDesign, d.steps, d.edit);
        SetFlatStepData(false);
        const std::vector<State> own = run(*ownDesign, d.steps, d.edit);
        SetFlatStepData(true);
        ASSERT_EQ(flat.size(), static_cast<size_t>(d.steps));
        ASSERT_EQ(own.size(), flat.size());
        for (size_t s = 0; s < flat.size(); ++s) {
            ASSERT_EQ(flat[s].numbers, own[s].numbers) << "step " << s;
            ASSERT_EQ(flat[s].codes, own[s].codes) << "step " << s;
        }
        bool destroyed = false;
        CPartIterator it(flatDesign.get());
        while (CPart* p = it.Next()) destroyed = destroyed || p->IsDestroyed();
        EXPECT_EQ(destroyed, d.destroys);
    }

    // A settled step of the RC ladder calls no resistor's or capacitor's
    // Stamp with the flat lists, and every one of them without.
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on);
        SetFlatStepData(on);
        auto design = MakeRcLadder(20);
        HeadlessRun runner(*design);
        ASSERT_EQ(runner.Run(3), 3);
        const uint64_t resistors = CStepResistor::stampCalls, capacitors = CStepCapacitor::stampCalls;
        ASSERT_EQ(runner.Run(1), 1);
        EXPECT_EQ(CStepCapacitor::stampCalls - capacitors, on ? 0u : 20u);
        EXPECT_LE(CStepResistor::stampCalls - resistors, on ? 2u : 22u);
        EXPECT_GE(CStepResistor::stampCalls - resistors, on ? 0u : 20u);
    }
    SetFlatStepData(true);
}

// When one model switches, the pass after it factorises only from the first
// row whose entries changed (the table above shows that this gives the
// numbers of a complete factorisation): over the inverter ladder's steps
// the rows eliminated are far fewer than a whole factorisation per pass
// would take.
TEST(SolverEquivalence, ModelSwitchesRefactoriseOnlyTheRowsAfterTheChange) {
    UiService quiet;
    ServiceScope services(&quiet);
    LinkStepComponentClasses();
    auto design = BuildInverterLadder(8);
    const Trace t = RunDesign(*design, 80, false);
    ASSERT_FALSE(t.switches.empty());
    ASSERT_GT(t.factorisations, 2u);
    EXPECT_LT(t.rowsFactorised, t.factorisations * t.unknowns * 3 / 4);
}

// --- The passes' search by blocks ---

// Circuits of the step components side by side in one design, joined by
// node numbers: each a source whose second terminal is the reference,
// through a resistor into a string of diodes to the reference. The diodes
// of each circuit (its parts that have models) are kept by circuit, and
// the node each resistor feeds.
struct SideBySide {
    std::unique_ptr<CCircuit> design;
    std::vector<std::vector<const CComponent*>> circuits;
    std::vector<int> fed;

    explicit SideBySide(double rate = 1000.0) : design(std::make_unique<CCircuit>()) {
        design->InitDefaults();
        design->sampleRate = rate;
    }
    int Node() { return design->AllocateNode(); }
    template <class C>
    C* Add(C* c, int a, int b) {
        c->AttachToCircuit(design.get());
        c->GetTerminal(0)->node = static_cast<uint16_t>(a);
        c->GetTerminal(1)->node = static_cast<uint16_t>(b);
        design->AddChild(c);
        return c;
    }
    // `volts` and a sine of `amplitude` volts at 20 Hz through 1 kohm into
    // `diodes` diodes.
    SideBySide& Circuit(int diodes, double volts, double amplitude) {
        auto* source = Add(new CStepSource, Node(), 0);
        source->volts = volts;
        source->amplitude = amplitude;
        source->frequency = 20.0;
        auto* r = Add(new CStepResistor, source->GetTerminal(0)->node, Node());
        fed.push_back(r->GetTerminal(1)->node);
        std::vector<const CComponent*> diodes_;
        int at = fed.back();
        for (int k = 0; k < diodes; ++k) {
            const int next = k + 1 < diodes ? Node() : 0;
            diodes_.push_back(Add(new CStepDiode, at, next));
            at = next;
        }
        circuits.push_back(diodes_);
        return *this;
    }
    // A resistor of kBridgeOhms between the nodes two circuits' resistors feed.
    SideBySide& Bridge(int a, int b) {
        Add(new CStepResistor, fed.at(static_cast<size_t>(a)), fed.at(static_cast<size_t>(b)))->ohms = kBridgeOhms;
        return *this;
    }
    static constexpr double kBridgeOhms = 2200.0;
};

// What the search must have asked of one circuit's diodes in steps
// [from, to): once a step (in the first pass only), in every pass of the
// step, or (kApart, with circuit `other`) in some step where both switch,
// neither in every pass.
struct AskExpectation {
    enum Kind { kOnceAStep, kEveryPass, kApart } kind;
    int circuit;
    int from;
    int to;
    int other = -1;
};

struct SearchPattern {
    const char* name;
    std::function<SideBySide()> build;
    int steps;
    Edit edit;
    std::vector<AskExpectation> expect;
    int busiestStep = 0;  // passes the busiest step takes at least
};

// The bridge of two circuits laid between two steps, or taken away.
Edit BridgeAt(int step, bool join) {
    return [step, join](CCircuit& design, int s) {
        if (s != step) return;
        if (join) {
            // The nodes the first two circuits' resistors feed.
            std::vector<int> fed;
            for (CStepResistor* r : PartsOf<CStepResistor>(design)) fed.push_back(r->GetTerminal(1)->node);
            ASSERT_GE(fed.size(), 2u);
            auto* bridge = new CStepResistor;
            bridge->ohms = SideBySide::kBridgeOhms;
            bridge->AttachToCircuit(&design);
            bridge->GetTerminal(0)->node = static_cast<uint16_t>(fed.at(0));
            bridge->GetTerminal(1)->node = static_cast<uint16_t>(fed.at(1));
            design.AddChild(bridge);
            return;
        }
        for (CStepResistor* r : PartsOf<CStepResistor>(design))
            if (r->ohms == SideBySide::kBridgeOhms) {
                // Its ends were joined by number alone: they let go of the
                // circuits' nodes first, so that the numbers it gives back
                // are its own.
                for (CTerminal* t : r->Terminals()) t->node = static_cast<uint16_t>(design.AllocateNode());
                ASSERT_TRUE(design.RemoveChild(r));
                delete r;
            }
    };
}

// The passes of a step search by the solver's blocks: after the first
// pass of a step, only the parts that read a block whose values the pass
// changed are asked again. A circuit that sits still while another
// switches many times in a step is asked once a step; two circuits that
// switch in the same steps are not each asked in every pass; an edit that
// joins two circuits between steps has the passes ask both together from
// then on, and one that splits them leaves the still one asked once a
// step. Every row steps bit for bit as the search over every part does,
// which asks more.
TEST(SolverEquivalence, PassesAskOnlyThePartsOfTheBlocksTheyChanged) {
    UiService quiet;
    ServiceScope services(&quiet);
    LinkStepComponentClasses();
    using K = AskExpectation::Kind;
    const SearchPattern rows[] = {
        {"one circuit switches many times while three sit still",
         [] { return std::move(SideBySide().Circuit(20, 0.0, 40.0).Circuit(1, 5.0, 0.0).Circuit(2, 5.0, 0.0).Circuit(1, 3.0, 0.0)); },
         60, nullptr,
         {{K::kOnceAStep, 1, 3, 60}, {K::kOnceAStep, 2, 3, 60}, {K::kOnceAStep, 3, 3, 60}}, 20},
        {"two circuits switch in the same steps",
         [] { return std::move(SideBySide().Circuit(12, 0.0, 40.0).Circuit(8, 0.0, 30.0).Circuit(1, 5.0, 0.0)); },
         60, nullptr, {{K::kOnceAStep, 2, 3, 60}, {K::kApart, 0, 0, 60, 1}}, 10},
        {"an edit joins two circuits",
         [] { return std::move(SideBySide().Circuit(12, 0.0, 40.0).Circuit(1, 5.0, 0.0)); },
         60, BridgeAt(20, true), {{K::kOnceAStep, 1, 3, 20}, {K::kEveryPass, 1, 20, 60}}, 10},
        {"a circuit splits in two",
         [] { return std::move(SideBySide().Circuit(12, 0.0, 40.0).Circuit(1, 5.0, 0.0).Bridge(0, 1)); },
         60, BridgeAt(20, false), {{K::kEveryPass, 1, 0, 20}, {K::kOnceAStep, 1, 24, 60}}, 10},
    };
    for (const SearchPattern& row : rows) {
        SCOPED_TRACE(row.name);
        SideBySide built = row.build();
        SideBySide wholeBuilt = row.build();
        const Trace blocks = RunDesign(*built.design, row.steps, false, row.edit, false,
                                       CMatrix::Order::kFillReducing, CCircuit::PassScope::kChangedBlocks, true);
        const Trace whole = RunDesign(*wholeBuilt.design, row.steps, false, row.edit, false,
                                      CMatrix::Order::kFillReducing, CCircuit::PassScope::kWholeDesign, true);
        ASSERT_EQ(blocks.values.size(), static_cast<size_t>(row.steps));
        ExpectIdenticalRuns(blocks, whole);
        EXPECT_LT(blocks.asks.size(), whole.asks.size());
        EXPECT_GE(*std::max_element(blocks.passes.begin(), blocks.passes.end()), row.busiestStep);
        // Per circuit and step: its diodes' asks, and whether one of its
        // models switched.
        const size_t n = built.circuits.size();
        std::vector<std::vector<int>> asked(n, std::vector<int>(static_cast<size_t>(row.steps), 0));
        std::vector<std::vector<int>> switched(n, std::vector<int>(static_cast<size_t>(row.steps), 0));
        auto circuitOf = [&](const CComponent* part) {
            for (size_t c = 0; c < n; ++c)
                if (std::find(built.circuits[c].begin(), built.circuits[c].end(), part) != built.circuits[c].end())
                    return static_cast<int>(c);
            return -1;
        };
        for (const Ask& a : blocks.asks) {
            const int c = circuitOf(a.part);
            ASSERT_GE(c, 0) << "a part that is no circuit's diode was asked";
            ++asked[static_cast<size_t>(c)][static_cast<size_t>(a.step)];
        }
        for (const Switch& sw : blocks.switches)
            for (size_t c = 0; c < n; ++c)
                for (const CComponent* part : built.circuits[c])
                    if (&static_cast<const CStepDiode*>(part)->model == sw.model)
                        switched[c][static_cast<size_t>(sw.step)] = 1;
        for (const AskExpectation& e : row.expect) {
            const size_t c = static_cast<size_t>(e.circuit);
            const int size = static_cast<int>(built.circuits[c].size());
            if (e.kind == K::kApart) {
                const size_t o = static_cast<size_t>(e.other);
                const int otherSize = static_cast<int>(built.circuits[o].size());
                int both = 0, apart = 0;
                for (int s = e.from; s < e.to; ++s) {
                    if (!switched[c][static_cast<size_t>(s)] || !switched[o][static_cast<size_t>(s)]) continue;
                    ++both;
                    const int passes = blocks.passes[static_cast<size_t>(s)];
                    if (asked[c][static_cast<size_t>(s)] < passes * size &&
                        asked[o][static_cast<size_t>(s)] < passes * otherSize)
                        ++apart;
                }
                EXPECT_GT(both, 0) << "circuits " << e.circuit << " and " << e.other << " never switch in one step";
                EXPECT_GT(apart, 0);
                continue;
            }
            for (int s = e.from; s < e.to; ++s) {
                const int passes = blocks.passes[static_cast<size_t>(s)];
                EXPECT_EQ(asked[c][static_cast<size_t>(s)], e.kind == K::kOnceAStep ? size : passes * size)
                    << "circuit " << e.circuit << " at step " << s << " of " << passes << " passes";
            }
        }
    }
}

}  // namespace
