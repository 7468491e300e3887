// Run control and the simulation step of a design.
//
// The view drives a running design from its step timer and from idle
// processing, both through RunControl, which decides whether to step, arms
// or kills the timer and paces the refresh. A step numbers the solver's
// internal nodes, lets every component prepare, collects the ideal links,
// then solves repeatedly, switching the one model whose input crossed its
// segment bound earliest, until no model wants to change; branch and link
// currents follow, and every part accepts the solution.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/circuit.h"
#include "core/circuit_hooks.h"
#include "core/companion_sources.h"
#include "core/component.h"
#include "core/context.h"
#include "core/design_version.h"
#include "core/explode.h"
#include "core/flat_branches.h"
#include "core/flat_ratings.h"
#include "core/junction_events.h"
#include "core/pass_search.h"
#include "core/solver/matrix.h"
#include "core/solver/state.h"
#include "core/terminal.h"
#include "platform/services.h"
#include "platform/string_table.h"

namespace {
constexpr int kIdsBang = 68;
constexpr int kIdsReplaceHint = 69;
constexpr int kIdsIdleStatus = 57345;
constexpr int kIdsSolveCap = 36700;

constexpr double kIdleRateThreshold = 20.01;  // steps per second; strictly above it the run steps on idle passes
constexpr int kSlowMotionPeriod = 200;
constexpr int kExplosionPeriod = 200;
constexpr int kMinimumPeriod = 50;
constexpr int kMaximumPeriod = 86400000;  // a day; slower rates are taken as that
constexpr uint64_t kRefreshInterval = 40;
constexpr int kWaitCursorPasses = 100;
// A step whose models keep switching is given up after this many passes
// (and retried on the next idle pass) rather than hanging the program.
constexpr int kMaxSolvePasses = 10000;
constexpr int kSampleCap = 9999;
constexpr int kHistoryLength = 10;
constexpr int kMaxReferenceKind = 4;
// Input messages looked at before a step is given up as if other input
// were waiting (a host that never empties its queue cannot hang the step).
constexpr int kMaxInputPeeks = 1000;

uint64_t NowMs() { return GetServices().clock ? GetServices().clock->Milliseconds() : 0; }

CComponent* AsComponent(CPart* p) { return dynamic_cast<CComponent*>(p); }

// Wires and probes read the node values of the last solve through this.
struct SolutionReaderInstaller {
    SolutionReaderInstaller() {
        CWire::currentSolution = [](CCircuit* c) { return c ? c->GetSolution() : NodeSolution{}; };
    }
};
const SolutionReaderInstaller installSolutionReader;

// Every part of the design, group by group.
template <class F>
void ForEveryPart(CCircuit* circuit, F f) {
    CPartIterator it(circuit);
    while (CPart* p = it.Next()) f(p);
}
}  // namespace

// What a step needs of the parts, compiled once and kept while the design
// stays the same (compiled at the start of CCircuit::Step).
struct CCircuit::StepParts {
    // What the lists were compiled for.
    struct Key {
        uint64_t design = 0;
        const CPart* components = nullptr;
        const CPart* flowObjects = nullptr;
        uint16_t nextFreeNode = 0;
        double sampleRate = 0.0;
        bool flat = true;
        bool operator==(const Key&) const = default;
    };
    Key key;
    bool compiled = false;
    // Every component of the group (destroyed ones too), in list order.
    std::vector<CComponent*> all;
    // The components that take part (not destroyed), in list order.
    std::vector<CComponent*> active;
    // The element kind of each active part.
    std::vector<int> kinds;
    // The active parts whose PrepareStep, link collection and
    // FindNextEvent do something, in list order.
    std::vector<CComponent*> preparing;
    std::vector<CComponent*> linking;
    std::vector<CComponent*> eventful;
    // Per linking part the place of its flat branch in `branches`, or -1:
    // a branch of positive resistance stamps no link.
    std::vector<int32_t> linkBranch;
    // The place of each of them in the active list.
    std::vector<uint32_t> eventfulAt;
    // How each eventful part is asked (core/junction_events.h): through its
    // FindNextEvent, its junction model directly, or not at all.
    enum EventSearch : uint8_t { kAskPart, kAskJunction, kAskNothing };
    std::vector<uint8_t> eventSearch;
    std::vector<JunctionEvent> junctions;
    // The search by blocks over the eventful parts: the nodes each one's
    // search reads (its terminals' and internal nodes) and whether it reads
    // nothing else, while they are gathered.
    PassSearch search;
    std::vector<uint32_t> eventReadAt;
    std::vector<uint16_t> eventReads;
    std::vector<uint8_t> eventLocal;
    // Per component of the group (destroyed ones too): whether it takes
    // part and its after-solve is the base rating check, done as soon as
    // it has read its results, while its terminals are at hand.
    std::vector<uint8_t> settledOnRead;
    // The same per active part.
    std::vector<uint8_t> activeSettled;
    // Per component of the group: whether it takes part, reads its results
    // the base way and every terminal is a plain CTerminal, so that the
    // step reads them itself from readTerminals (from readAt[k] to
    // readAt[k + 1]); and whether its rating check may be the plain one
    // (CComponent::CheckPlainRatings).
    std::vector<uint8_t> plainRead;
    std::vector<uint32_t> readAt;
    std::vector<CTerminal*> readTerminals;
    std::vector<uint8_t> plainRatings;
    // Per component of the group the place of its row in the flat rating
    // table (core/flat_ratings.h), or -1: a plain rating check whose
    // currents follow a flat branch, checked without the part's terminals.
    std::vector<FlatRating> ratings;
    std::vector<int32_t> ratingAt;
    // The branch currents computed from flat numbers (core/flat_branches.h):
    // per active part the place of its branch in `branches`, or -1.
    struct Branch {
        FlatBranch numbers;
        CTerminal* a = nullptr;
        CTerminal* b = nullptr;
        // Their nodes and accumulators as compiled (a terminal the step
        // reads itself adds to its slot's).
        unsigned na = 0, nb = 0;
        double* accA = nullptr;
        double* accB = nullptr;
    };
    std::vector<Branch> branches;
    std::vector<int32_t> branchAt;
    std::vector<CComponent*> flow;
    // The results of readTerminals, slot by slot.
    TerminalResults results;
    // The current accumulators of every part that takes part, emptied when
    // a step begins.
    std::vector<double*> accumulators;
    // The node count after the internal nodes; true when they overflowed
    // the node numbers.
    uint16_t nodeCount = 0;
    bool overflow = false;
    // The solve passes: every part that stamps (active, then flow), where
    // its stamps lie, whether they change only with its own models, and
    // the parts stamped in every pass.
    std::vector<CComponent*> stampers;
    std::vector<CMatrix::StampRange> ranges;
    std::vector<char> followsOwn;
    std::vector<uint32_t> everyPass;
    // Stamps kept from step to step (CComponent::KeptStampInput): per
    // stamper the number its stamps follow (null: stamped again in every
    // step), the bits it had and whether its stamps involved no tied node
    // when it last stamped. Its terminals' nodes need no check: every
    // renumbering of a node moves the design version, so the nodes are
    // those the step was compiled with.
    std::vector<const double*> keptInput;
    std::vector<double> keptWas;
    std::vector<uint8_t> keptUntied;
    // Right-hand sides written from step to step (core/companion_sources.h):
    // per stamper the number they follow (null: none; the entries follow
    // keptInput) and whether the coefficients of its contributions are
    // known; per contribution of the pass its coefficient (1: the number,
    // -1: its negative, 0: left as stamped).
    std::vector<const double*> sourceInput;
    std::vector<uint8_t> sourceKnown;
    // Per stamper the number its right-hand side was last written from.
    std::vector<double> sourceWas;
    std::vector<int8_t> sourceCoef;
    // True once the ranges describe the solver's kept stamps.
    bool rangesValid = false;
    // The capacitors among the active parts, and the list of the step
    // before with its version.
    std::vector<CComponent*> capacitors;
    std::vector<CComponent*> lastCapacitors;
    uint32_t capacitorsVersion = 0;
    // The same for the masses.
    std::vector<CComponent*> masses;
    std::vector<CComponent*> lastMasses;
    uint32_t massesVersion = 0;
};

namespace {
// Element kind of the capacitors, whose after-solve runs first.
constexpr int kCapacitorKind = 1;
// Element kind of the masses.
constexpr int kMassKind = 6;
uint64_t stepCompiles = 0;
// Versions are unique over every design of the process.
uint32_t NextCapacitorListVersion() {
    static uint32_t version = 0;
    return ++version;
}
}  // namespace

uint64_t StepCompileCount() { return stepCompiles; }

namespace {
// Readers kept by exact class, one list per kind of reader.
template <class Reader>
std::vector<std::pair<const CRuntimeClass*, Reader>>& ClassReaders() {
    static std::vector<std::pair<const CRuntimeClass*, Reader>> readers;
    return readers;
}

template <class Reader>
void RegisterClassReader(const CRuntimeClass* exactClass, Reader read) {
    for (auto& [cls, reader] : ClassReaders<Reader>())
        if (cls == exactClass) {
            reader = read;
            return;
        }
    ClassReaders<Reader>().emplace_back(exactClass, read);
}

template <class Reader>
Reader FindClassReader(const CRuntimeClass* exactClass) {
    for (const auto& [cls, reader] : ClassReaders<Reader>())
        if (cls == exactClass) return reader;
    return nullptr;
}
}  // namespace

void RegisterJunctionEvent(const CRuntimeClass* exactClass, JunctionEventReader read) {
    RegisterClassReader(exactClass, read);
}

JunctionEventReader FindJunctionEvent(const CRuntimeClass* exactClass) {
    return FindClassReader<JunctionEventReader>(exactClass);
}

void RegisterCompanionSource(const CRuntimeClass* exactClass, CompanionSourceReader read) {
    RegisterClassReader(exactClass, read);
}

CompanionSourceReader FindCompanionSource(const CRuntimeClass* exactClass) {
    return FindClassReader<CompanionSourceReader>(exactClass);
}

namespace {
bool flatStepData = true;
}  // namespace

void SetFlatStepData(bool on) { flatStepData = on; }
bool FlatStepData() { return flatStepData; }

void RegisterFlatBranch(const CRuntimeClass* exactClass, FlatBranchReader read) { RegisterClassReader(exactClass, read); }

FlatBranchReader FindFlatBranch(const CRuntimeClass* exactClass) { return FindClassReader<FlatBranchReader>(exactClass); }

const std::vector<CComponent*>& CCircuit::GetStepCapacitors() const {
    static const std::vector<CComponent*> none;
    return stepParts_ ? stepParts_->lastCapacitors : none;
}

uint32_t CCircuit::GetStepCapacitorsVersion() const { return stepParts_ ? stepParts_->capacitorsVersion : 0; }

const std::vector<CComponent*>& CCircuit::GetStepMasses() const {
    static const std::vector<CComponent*> none;
    return stepParts_ ? stepParts_->lastMasses : none;
}

uint32_t CCircuit::GetStepMassesVersion() const { return stepParts_ ? stepParts_->massesVersion : 0; }

void CCircuit::StepPartsDeleter::operator()(StepParts* p) const { delete p; }

RunPacing& GetRunPacing() {
    static RunPacing pacing;
    return pacing;
}

void ResetRunPacing() { GetRunPacing() = RunPacing{}; }

// --- The solver ---

CMatrix& CCircuit::GetSolver() { return *solver_; }

NodeSolution CCircuit::GetSolution() const {
    NodeSolution s;
    s.values = solver_->GetSolution();
    s.count = s.values ? solver_->GetNodeCount() : 0;
    return s;
}

// --- Periods and timers ---

int CCircuit::GetStepPeriod() const {
    if (slowMotion_) return kSlowMotionPeriod;
    // A rate read from a file may be 0, negative or not a number: the
    // timer then runs at its shortest period.
    if (!(sampleRate > 0.0)) return kMinimumPeriod;
    const double p = 1000.0 / sampleRate;
    if (!(p >= kMinimumPeriod)) return kMinimumPeriod;
    if (p >= kMaximumPeriod) return kMaximumPeriod;
    return static_cast<int>(p);
}

bool CCircuit::WantsIdleSteps() const { return (idleStepRequest || buzzerOn) && !(flags_ & kEditSuspends); }

void CCircuit::KillStepTimer(bool force) {
    if (!stepTimer && !force) return;
    Host().KillStepTimer();
    stepTimer = 0;
}

void CCircuit::ArmStepTimer(int period) {
    if (stepTimer && stepTimerPeriod == period) return;
    KillStepTimer(false);
    if (Host().ArmStepTimer(period)) {
        stepTimer = 1;
        stepTimerPeriod = period;
    } else {
        idleStepRequest = 1;
    }
}

void CCircuit::ScheduleSteps(int request, int period) {
    StepHost& host = Host();
    if (!slowMotion_ && sampleRate > kIdleRateThreshold && request != kRunStop) {
        KillStepTimer(false);
        idleStepRequest = 1;
        host.StartScopeRefreshTimer();
    } else {
        ArmStepTimer(period ? period : GetStepPeriod());
        host.StopScopeRefreshTimer();
    }
}

// --- Run control ---

bool CCircuit::RunControl(int request) {
    StepHost& host = Host();
    const int period = GetStepPeriod();
    const bool hasWork = (components_ && components_->firstChild) || (flowObjects_ && flowObjects_->firstChild) ||
                         probeSlotsUsed_ || soundProbe;
    const bool wanted = (request != kRunIdle || idleStepRequest) && !explosionHold && hasWork;
    const uint32_t f = GetFlags();
    host.SetBuzzerSound(buzzerOn && !(f & kMuteSound) && (f & kAnimation) && request != kRunStop && !paused_);

    switch (request) {
        case kRunStart:
            ForEveryPart(this, [](CPart* p) { p->OnViewActivated(1); });
            ScheduleSteps(kRunStart, period);
            return idleStepRequest != 0;
        case kRunStop:
            KillStepTimer(false);
            host.StopScopeRefreshTimer();
            idleStepRequest = 0;
            buzzerOn = 0;
            ForEveryPart(this, [](CPart* p) { p->OnViewActivated(0); });
            return false;
        case kRunTimer:
            if (!stepTimer) {
                KillStepTimer(true);
                return false;
            }
            break;
        case kRunResetTimeBase:
            ResetTimeBase(true);
            break;
        case kRunStopSounds:
            StopComponentSounds();
            if (stepTimer) return WantsIdleSteps();
            break;
        case kRunChanged:
            if (stepTimer) return WantsIdleSteps();
            break;
        default:
            break;
    }

    if (!(f & kAnimation) || paused_) {
        ArmStepTimer(period);
        return false;
    }
    idleStepRequest = 0;
    if (wanted) Step();
    RunPacing& pacing = GetRunPacing();
    if (explosionHold) {
        idleStepRequest = 0;
        ArmStepTimer(kExplosionPeriod);
        AnimateExplosions();
        if (!explosionHold) {
            ShowStatusMessage(LoadStringResource(kIdsReplaceHint));
        } else {
            pacing.bangShown = !pacing.bangShown;
            ShowStatusMessage(LoadStringResource(pacing.bangShown ? kIdsBang : kIdsReplaceHint));
        }
    } else {
        ScheduleSteps(request, period);
    }
    const uint64_t now = NowMs();
    if (now - pacing.lastRefresh > kRefreshInterval) {
        host.InvalidateGraphPane();
        pacing.lastRefresh = now;
    }
    return WantsIdleSteps();
}

// --- The step ---

void CCircuit::DropTimerBacklog() {
    if (stepTimer && Host().TakeTimerMessage()) {
        KillStepTimer(false);
        idleStepRequest = 1;
    }
}

bool CCircuit::AbortOnPendingInput() {
    StepHost& host = Host();
    PendingInput input = PendingInput::None;
    for (int peeks = 0;; ++peeks) {
        input = host.PeekInput();
        if (input != PendingInput::MouseMove || peeks >= kMaxInputPeeks || host.IsDragging()) break;
        // A mouse move while nothing is dragged is of no interest.
        host.DropMouseMove();
    }
    if (input == PendingInput::None) return false;
    AbandonStep();
    return true;
}

void CCircuit::AbandonStep() {
    idleStepRequest = 1;
    Host().RefreshViews(false);
    KillStepTimer(false);
    recording = 0;
}

bool CCircuit::Step() {
    bool accepted = true;
    if ((components_ && components_->firstChild) || (flowObjects_ && flowObjects_->firstChild)) {
        // The parts that take part: components that are not destroyed, in
        // list order, and the flowchart blocks (stamped and accepted after
        // every component, so that a chip has read its pins before a block
        // reads them). What the step needs of them is compiled when the
        // design changed since the last step; a part's destruction adds its
        // marker to its child chain and so counts as a change.
        if (!stepParts_) stepParts_.reset(new StepParts);
        StepParts& sp = *stepParts_;
        const StepParts::Key key{DesignVersion(), components_, flowObjects_, nextFreeNode_, sampleRate, FlatStepData()};
        if (!sp.compiled || !(sp.key == key) || sp.results.stale) {
            ++stepCompiles;
            // The terminals answer from their own fields while the lists
            // are built.
            sp.results.ReleaseAll();
            for (std::vector<CComponent*>* list :
                 {&sp.all, &sp.active, &sp.capacitors, &sp.masses, &sp.preparing, &sp.linking, &sp.eventful, &sp.flow})
                list->clear();
            sp.kinds.clear();
            sp.eventfulAt.clear();
            sp.linkBranch.clear();
            sp.eventSearch.clear();
            sp.junctions.clear();
            sp.eventReadAt.assign(1, 0);
            sp.eventReads.clear();
            sp.eventLocal.clear();
            sp.settledOnRead.clear();
            sp.activeSettled.clear();
            sp.plainRead.clear();
            sp.readAt.assign(1, 0);
            sp.readTerminals.clear();
            sp.plainRatings.clear();
            sp.ratings.clear();
            sp.ratingAt.clear();
            sp.branches.clear();
            sp.branchAt.clear();
            sp.accumulators.clear();
            auto takeAccumulators = [&sp](CComponent* c) {
                for (CTerminal* t : c->Terminals()) sp.accumulators.push_back(&t->CurrentAccumulator());
            };
            // The internal nodes lie above every net node and keep their numbers
            // until the step is compiled again.
            uint16_t counter = nextFreeNode_;
            bool overflow = false;
            for (CPart* p = components_ ? components_->firstChild : nullptr; p; p = p->next) {
                CComponent* c = AsComponent(p);
                if (!c) continue;
                sp.all.push_back(c);
                const uint32_t traits = c->GetStepTraits();
                const bool destroyed = c->IsDestroyed();
                const uint8_t settled = !destroyed && (traits & CComponent::kStepPlainAccept);
                sp.settledOnRead.push_back(settled);
                bool plainRead = key.flat && !destroyed && (traits & (CComponent::kStepPlainAccept | CComponent::kStepPlainRead)) &&
                                 c->GetCircuit() == this;
                for (CTerminal* t : c->Terminals())
                    if (!t || t->GetRuntimeClass() != RUNTIME_CLASS(CTerminal)) plainRead = false;
                sp.plainRead.push_back(plainRead);
                if (plainRead)
                    for (CTerminal* t : c->Terminals()) sp.readTerminals.push_back(t);
                sp.readAt.push_back(static_cast<uint32_t>(sp.readTerminals.size()));
                sp.plainRatings.push_back(key.flat && settled ? static_cast<uint8_t>(c->HasPlainRatings()) : 0);
                sp.ratingAt.push_back(-1);
                if (destroyed) continue;
                sp.active.push_back(c);
                sp.activeSettled.push_back(settled);
                int32_t branchAt = -1;
                if (FlatBranchReader read = key.flat ? FindFlatBranch(c->GetRuntimeClass()) : nullptr) {
                    StepParts::Branch branch;
                    if (c->GetTerminalCount() >= 2 && read(*c, branch.numbers) &&
                        (branch.numbers.conductance != nullptr) != (branch.numbers.resistance != nullptr)) {
                        branch.a = c->GetTerminal(0);
                        branch.b = c->GetTerminal(1);
                        if (branch.a && branch.b) {
                            branchAt = static_cast<int32_t>(sp.branches.size());
                            sp.branches.push_back(branch);
                        }
                    }
                }
                sp.branchAt.push_back(branchAt);
                if (branchAt >= 0 && sp.plainRatings.back() && c->GetCircuit() == this) {
                    FlatRating row;
                    row.part = c;
                    row.a = c->Terminals()[0];
                    row.b = c->Terminals()[1];
                    row.numbers = sp.branches[static_cast<size_t>(branchAt)].numbers;
                    row.countsA = row.a->IsConnected();
                    row.countsB = row.b->IsConnected();
                    row.sumsPower = sp.plainRatings.back() == 2;
                    sp.ratingAt.back() = static_cast<int32_t>(sp.ratings.size());
                    sp.ratings.push_back(row);
                }
                if (!(traits & CComponent::kStepNoPrepare)) sp.preparing.push_back(c);
                if (!(traits & CComponent::kStepNoLinks)) {
                    sp.linking.push_back(c);
                    sp.linkBranch.push_back(branchAt);
                }
                if (!(traits & CComponent::kStepNoEvents)) {
                    sp.eventful.push_back(c);
                    sp.eventfulAt.push_back(static_cast<uint32_t>(sp.active.size() - 1));
                    JunctionEvent junction;
                    uint8_t how = StepParts::kAskPart;
                    if (JunctionEventReader read = FindJunctionEvent(c->GetRuntimeClass()))
                        how = read(*c, junction) && junction.model ? StepParts::kAskJunction : StepParts::kAskNothing;
                    sp.eventSearch.push_back(how);
                    sp.junctions.push_back(junction);
                    // A junction asked directly reads its two terminals.
                    sp.eventLocal.push_back(how != StepParts::kAskPart || (traits & CComponent::kStepLocalEvents));
                }
                const int kind = c->GetElementKind();
                sp.kinds.push_back(kind);
                if (kind == kCapacitorKind) sp.capacitors.push_back(c);
                else if (kind == kMassKind) sp.masses.push_back(c);
                const uint16_t before = counter;
                c->CountInternalNodes(&counter);
                if (counter < before) overflow = true;  // more nodes than 16 bits number
                if (!(traits & CComponent::kStepNoEvents)) {
                    for (CTerminal* t : c->Terminals())
                        if (t) sp.eventReads.push_back(static_cast<uint16_t>(t->GetNode()));
                    for (uint16_t n = before; n != counter && !overflow; ++n) sp.eventReads.push_back(n);
                    sp.eventReadAt.push_back(static_cast<uint32_t>(sp.eventReads.size()));
                }
                // A part whose results the step reads itself leaves its
                // accumulators empty at every accepted step (and a failed
                // current pass empties them), so they need no emptying.
                if (!plainRead) takeAccumulators(c);
            }
            for (CPart* p = flowObjects_ ? flowObjects_->firstChild : nullptr; p; p = p->next) {
                CComponent* c = AsComponent(p);
                if (!c || c->IsDestroyed()) continue;
                sp.flow.push_back(c);
                takeAccumulators(c);
            }
            sp.nodeCount = counter;
            sp.overflow = overflow;
            sp.search.Compile(std::move(sp.eventReadAt), std::move(sp.eventReads), std::move(sp.eventLocal));
            sp.results.Bind(sp.readTerminals, counter);
            for (StepParts::Branch& b : sp.branches) {
                b.na = b.a->GetNode();
                b.nb = b.b->GetNode();
                b.accA = &b.a->CurrentAccumulator();
                b.accB = &b.b->CurrentAccumulator();
            }
            for (FlatRating& row : sp.ratings) {
                row.na = row.a->GetNode();
                row.nb = row.b->GetNode();
            }
            if (sp.capacitors != sp.lastCapacitors || !sp.capacitorsVersion) {
                sp.lastCapacitors = sp.capacitors;
                sp.capacitorsVersion = NextCapacitorListVersion();
            }
            if (sp.masses != sp.lastMasses || !sp.massesVersion) {
                sp.lastMasses = sp.masses;
                sp.massesVersion = NextCapacitorListVersion();
            }
            sp.stampers.assign(sp.active.begin(), sp.active.end());
            sp.stampers.insert(sp.stampers.end(), sp.flow.begin(), sp.flow.end());
            sp.ranges.assign(sp.stampers.size(), CMatrix::StampRange{});
            sp.followsOwn.resize(sp.stampers.size());
            sp.everyPass.clear();
            for (size_t i = 0; i < sp.stampers.size(); ++i) {
                sp.followsOwn[i] = sp.stampers[i]->StampsFollowOwnSwitches();
                if (!sp.followsOwn[i]) sp.everyPass.push_back(static_cast<uint32_t>(i));
            }
            sp.keptInput.assign(sp.stampers.size(), nullptr);
            sp.keptWas.assign(sp.stampers.size(), 0.0);
            sp.keptUntied.assign(sp.stampers.size(), 0);
            sp.sourceInput.assign(sp.stampers.size(), nullptr);
            sp.sourceKnown.assign(sp.stampers.size(), 0);
            sp.sourceWas.assign(sp.stampers.size(), 0.0);
            for (size_t i = 0; i < sp.stampers.size(); ++i) {
                CComponent* c = sp.stampers[i];
                sp.keptInput[i] = c->KeptStampInput();
                if (!sp.keptInput[i])
                    if (CompanionSourceReader read = FindCompanionSource(c->GetRuntimeClass())) {
                        CompanionSource numbers;
                        if (read(*c, numbers) && numbers.entries && numbers.source) {
                            sp.keptInput[i] = numbers.entries;
                            sp.sourceInput[i] = numbers.source;
                        }
                    }
            }
            sp.rangesValid = false;
            sp.compiled = true;
            sp.key = key;
        }
        const std::vector<CComponent*>& all = sp.all;
        const std::vector<CComponent*>& active = sp.active;
        const std::vector<CComponent*>& flow = sp.flow;
        const std::vector<CComponent*>& preparing = sp.preparing;
        const std::vector<CComponent*>& linking = sp.linking;
        const std::vector<CComponent*>& eventful = sp.eventful;
        const std::vector<uint32_t>& eventfulAt = sp.eventfulAt;
        const std::vector<uint8_t>& eventSearch = sp.eventSearch;
        const std::vector<JunctionEvent>& junctions = sp.junctions;
        // Nothing adds to the current accumulators before the
        // branch-current pass; a failed pass before may have left some
        // behind.
        for (double* acc : sp.accumulators) *acc = 0.0;
        GroundTerminal()->CurrentAccumulator() = 0.0;
        const uint16_t counter = sp.nodeCount;
        const bool overflow = sp.overflow;

        CMatrix& m = *solver_;
        if (overflow || !m.Allocate(counter)) {
            idleStepRequest = 1;
            return false;
        }
        for (CComponent* c : preparing) c->PrepareStep();
        for (CComponent* c : flow) c->PrepareStep();
        auto stampAll = [&] {
            for (CComponent* c : active) c->Stamp(m);
            for (CComponent* c : flow) c->Stamp(m);
        };
        // The branch-current pass: the parts with a flat branch add their
        // currents from their numbers, the others stamp; in list order, so
        // that every sum is the one of a pass over every Stamp.
        auto branchCurrents = [&] {
            double* const ground = &GroundTerminal()->CurrentAccumulator();
            const std::vector<int32_t>& branchAt = sp.branchAt;
            for (size_t k = 0; k < active.size(); ++k) {
                if (branchAt[k] >= 0) {
                    const StepParts::Branch& b = sp.branches[static_cast<size_t>(branchAt[k])];
                    const FlatBranch& x = b.numbers;
                    double G;
                    bool flat = true;
                    if (x.conductance) {
                        G = *x.conductance;
                    } else {
                        const double ohms = *x.resistance;
                        flat = ohms > 0.0;  // else a short, which the part stamps as a link
                        G = flat ? 1.0 / ohms : 0.0;
                    }
                    if (flat) {
                        m.AddBranchCurrent(G, x.source ? *x.source : 0.0, b.na, b.nb, b.accA, b.accB);
                        if (x.leak != 0.0) m.AddBranchCurrent(x.leak, 0.0, b.nb, 0, b.accB, ground);
                        continue;
                    }
                }
                active[k]->Stamp(m);
            }
            for (CComponent* c : flow) c->Stamp(m);
        };
        // Links are collected from the parts that may stamp them; a flat
        // branch of positive resistance stamps none.
        for (size_t j = 0; j < linking.size(); ++j) {
            if (const int32_t b = sp.linkBranch[j]; b >= 0) {
                const FlatBranch& x = sp.branches[static_cast<size_t>(b)].numbers;
                if (x.resistance && *x.resistance > 0.0) continue;
            }
            linking[j]->Stamp(m);
        }
        for (CComponent* c : flow) c->Stamp(m);
        m.BuildLinkForest();

        // After the first pass only the parts whose stamps may have changed
        // stamp again, into their own ranges: those that stamp in every
        // pass and the owner of the model just switched.
        const std::vector<CComponent*>& stampers = sp.stampers;
        std::vector<CMatrix::StampRange>& ranges = sp.ranges;
        const std::vector<char>& followsOwn = sp.followsOwn;
        const std::vector<uint32_t>& everyPass = sp.everyPass;
        const bool keepStamps = m.KeepsStamps();
        // A part whose stamps may be kept notes what they followed.
        auto noteKept = [&](size_t i, uint64_t tiedBefore) {
            if (!sp.keptInput[i]) return;
            sp.keptWas[i] = *sp.keptInput[i];
            sp.keptUntied[i] = m.GetTiedStampCount() == tiedBefore;
        };
        // A part whose right-hand side follows a number of its own learns
        // from its stamps which contributions are the number and which its
        // negative (a number of 0 or not finite tells nothing: the part is
        // then stamped again until it does).
        auto learnSources = [&](size_t i) {
            sp.sourceKnown[i] = 0;
            const double x = *sp.sourceInput[i];
            sp.sourceWas[i] = x;
            if (!sp.keptUntied[i] || x == 0.0 || !std::isfinite(x)) return;
            const double* v = m.SourceValues();
            for (uint32_t s = ranges[i].source; s < ranges[i].sourceEnd; ++s) {
                uint64_t bits, plus, minus;
                const double negative = -x;
                std::memcpy(&bits, &v[s], sizeof bits);
                std::memcpy(&plus, &x, sizeof plus);
                std::memcpy(&minus, &negative, sizeof minus);
                if (bits == plus) sp.sourceCoef[s] = 1;
                else if (bits == minus) sp.sourceCoef[s] = -1;
                else if (v[s] == 0.0) sp.sourceCoef[s] = 0;
                else return;
            }
            sp.sourceKnown[i] = 1;
        };
        // Writes the right-hand side of a part whose entries hold from its
        // number, exactly as its Stamp would give it; false when it must be
        // stamped again.
        auto writeSources = [&](size_t i) {
            const double x = *sp.sourceInput[i];
            if (!std::isfinite(x)) return false;
            // The number has its bits: so has every contribution, whether
            // or not it told which they are (a capacitor at rest).
            uint64_t now, was;
            std::memcpy(&now, &x, sizeof now);
            std::memcpy(&was, &sp.sourceWas[i], sizeof was);
            if (now == was) return true;
            if (!sp.sourceKnown[i]) return false;
            sp.sourceWas[i] = x;
            double* v = m.SourceValues();
            const int8_t* coef = sp.sourceCoef.data();
            for (uint32_t s = ranges[i].source; s < ranges[i].sourceEnd; ++s)
                if (coef[s] > 0) v[s] = x;
                else if (coef[s] < 0) v[s] = -x;
            return true;
        };
        auto stampWhole = [&] {
            m.Clear();
            sp.rangesValid = false;
            if (!keepStamps) {
                stampAll();
                return;
            }
            for (size_t i = 0; i < stampers.size(); ++i) {
                const uint64_t tied = m.GetTiedStampCount();
                ranges[i] = m.OpenRange();
                stampers[i]->Stamp(m);
                m.CloseRange(ranges[i]);
                noteKept(i, tied);
            }
            sp.rangesValid = true;
            sp.sourceCoef.resize(stampers.empty() ? 0 : ranges.back().sourceEnd);
            for (size_t i = 0; i < stampers.size(); ++i)
                if (sp.sourceInput[i]) learnSources(i);
        };
        auto restamp = [&](size_t i) {
            const uint64_t tied = m.GetTiedStampCount();
            const CMatrix::StampRange fresh = m.OpenRange();
            stampers[i]->Stamp(m);
            if (!m.ReplaceRange(ranges[i], fresh)) return false;
            noteKept(i, tied);
            if (sp.sourceInput[i]) learnSources(i);
            return true;
        };
        // Whether a part's stamps of the last pass hold still: they followed
        // a kept number that has its bits, none of their nodes tied (a
        // companion model's right-hand side aside, which is then written
        // from its own number); the nodes are those of the compiled step.
        auto stampsHold = [&](size_t i) {
            const double* input = sp.keptInput[i];
            if (!input || !sp.keptUntied[i]) return false;
            uint64_t now, was;
            std::memcpy(&now, input, sizeof now);
            std::memcpy(&was, &sp.keptWas[i], sizeof was);
            return now == was;
        };
        // The first pass of a step from the stamps of the step before: only
        // the parts whose stamps may have changed stamp again, in list
        // order, into their own ranges.
        auto stampCarried = [&] {
            if (!keepStamps || !sp.rangesValid || !m.CarryStamps()) return false;
            for (size_t i = 0; i < stampers.size(); ++i) {
                if (!stampsHold(i)) {
                    if (!restamp(i)) return false;
                } else if (sp.sourceInput[i] && !writeSources(i) && !restamp(i)) {
                    return false;
                }
            }
            return true;
        };
        // Stamps again the parts of every pass and the owner of the switched
        // model (none: -1), in list order; false when one of them gave a
        // different number of stamps than before.
        auto stampChanged = [&](ptrdiff_t owner) {
            if (owner >= 0 && !followsOwn[owner]) owner = -1;
            for (uint32_t i : everyPass) {
                if (owner >= 0 && owner < static_cast<ptrdiff_t>(i)) {
                    if (!restamp(owner)) return false;
                    owner = -1;
                }
                if (!restamp(i)) return false;
            }
            return owner < 0 || restamp(owner);
        };

        const NodeSolution solution{m.GetSolution(), m.GetNodeCount()};
        // Eventful part k offers the earliest switch of its models.
        // Inlined into both searches (it is most of their loops).
        const auto observer = eventAskObserver;
        auto ask = [&, observer](size_t k, CState*& earliest, double& fraction) __attribute__((always_inline)) {
            switch (eventSearch[k]) {
                case StepParts::kAskJunction: {
                    if (observer) observer(eventAskContext, eventful[k]);
                    const JunctionEvent& j = junctions[k];
                    const double va = j.a ? solution.At(j.a->node) : 0.0;
                    const double vb = j.b ? solution.At(j.b->node) : 0.0;
                    j.model->FindTransition(earliest, fraction, va - vb);
                    break;
                }
                case StepParts::kAskPart:
                    if (observer) observer(eventAskContext, eventful[k]);
                    eventful[k]->FindNextEvent(earliest, fraction, solution);
                    break;
                default:
                    break;
            }
        };
        // By blocks, the solver solves only the blocks a pass changed and the
        // search asks again only the parts that read them (core/pass_search.h).
        const bool byBlocks = passScope_ == PassScope::kChangedBlocks && keepStamps;
        m.SetBlockSolves(byBlocks);
        PassSearch& search = sp.search;
        int pass = 0;
        int total = 0;
        uint64_t asks = 0;
        bool waitCursor = false;
        ptrdiff_t switched = -1;  // the part whose model switched in the pass before
        uint32_t owner = PassSearch::kNone;  // the same as an eventful part
        for (;;) {
            if (pass >= kWaitCursorPasses) {
                if (!waitCursor) Ui().SetWaitCursor(true);
                waitCursor = true;
                pass = 0;
            }
            if (total == 0 ? !stampCarried() : !keepStamps || !stampChanged(switched)) stampWhole();
            m.Solve();
            ++total;
            CState* earliest = nullptr;
            double fraction = 2.0;
            switched = -1;
            if (byBlocks) {
                owner = total == 1 || m.LastSolveWasWhole() ? search.SearchAll(ask) : search.SearchChanged(m, owner, ask);
                asks += search.LastAsked();
                earliest = search.ModelOf(owner);
                if (earliest) switched = static_cast<ptrdiff_t>(eventfulAt[owner]);
            } else {
                for (size_t k = 0; k < eventful.size(); ++k) {
                    const CState* before = earliest;
                    ask(k, earliest, fraction);
                    if (earliest != before) switched = static_cast<ptrdiff_t>(eventfulAt[k]);
                }
                asks += eventful.size();
            }
            DropTimerBacklog();
            if (!earliest) break;
            earliest->SwitchState();
            if (modelSwitchObserver) modelSwitchObserver(modelSwitchContext, earliest);
            if (AbortOnPendingInput()) {
                accepted = false;
                break;
            }
            ++pass;
            if (total >= kMaxSolvePasses) {
                if (!solveCapReported_) {
                    solveCapReported_ = true;
                    Ui().MessageBox(LoadStringResource(kIdsSolveCap), MessageStyle::Ok, MessageAnswer::Ok);
                }
                AbandonStep();
                accepted = false;
                break;
            }
        }
        lastStepPasses_ = total;
        lastStepAsks_ = asks;
        if (waitCursor) Ui().SetWaitCursor(false);
        if (!accepted) return false;

        // Currents (the accumulators were emptied when the step began):
        // one pass gives the branch currents and the link calls whose
        // currents follow from them.
        m.BeginBranchCurrents();
        branchCurrents();
        if (!m.FinishCurrents()) {
            // The parts stamped other links than they had listed: the
            // currents are incomplete, so nothing is accepted.
            for (const std::vector<CComponent*>* list : {&active, &flow})
                for (CComponent* c : *list)
                    for (CTerminal* t : c->Terminals()) t->CurrentAccumulator() = 0.0;
            return false;
        }
        AcceptStep(all, active, flow);
    }
    RecordSamples();
    historyIndex = static_cast<uint16_t>((historyIndex + 1) % kHistoryLength);
    StepHost& host = Host();
    host.RefreshViews(false);
    host.InvalidateGraphPane();
    host.StepDone();
    return accepted;
}

void CCircuit::AcceptStep(const std::vector<CComponent*>& all, const std::vector<CComponent*>& active,
                          const std::vector<CComponent*>& flow) {
    buzzerOn = 0;
    recording = 0;
    changeMask = 0;
    const NodeSolution solution = GetSolution();
    // A part whose reading and after-solve are the base ones checks its
    // ratings right after reading (the check looks at the part alone).
    const StepParts& sp = *stepParts_;
    const std::vector<uint8_t>& settledOnRead = sp.settledOnRead;
    const double low = logic_.lowInputLevel, high = logic_.highInputLevel;
    const uint32_t drawFlags = DesignFlags(this);
    const bool indestructible = (drawFlags & kIndestructible) != 0;
    // The plain rating check of part k: from the flat table, else from its
    // terminals; false when the part must run its whole after-solve.
    auto plainRatingsHold = [&](size_t k) {
        if (const int32_t row = sp.ratingAt[k]; row >= 0)
            return CheckFlatRating(sp.ratings[static_cast<size_t>(row)], solution, indestructible);
        return sp.plainRatings[k] && all[k]->CheckPlainRatings(sp.plainRatings[k] == 2);
    };
    // CComponent::ReadTerminalResults of the parts that are whole, from the
    // arrays: the node values once, then each slot's current.
    TerminalResults& results = stepParts_->results;
    results.AcceptValues(solution.values, solution.count);
    for (size_t k = 0; k < all.size(); ++k) {
        if (sp.plainRead[k]) {
            for (uint32_t r = sp.readAt[k]; r < sp.readAt[k + 1]; ++r) {
                results.currents[r] = results.accumulators[r];
                results.accumulators[r] = 0.0;
                CTerminal* t = results.terminals[r];
                if (!t) continue;
                if (const uint32_t redraw = t->AcceptBound(low, high)) t->RedrawParts(redraw, drawFlags);
            }
        } else {
            all[k]->ReadTerminalResults(solution);
        }
        if (settledOnRead[k] && !plainRatingsHold(k)) all[k]->AfterSolve();
    }
    for (CComponent* c : flow) c->ReadTerminalResults(solution);
    // The parts that took part in the step: a part is destroyed only by
    // its own rating check, so none of them can have become so since. The
    // capacitors go first (list order kept within each group): an inductor
    // that resonates with one switches it to trapezoidal integration in
    // its own after-solve, which the capacitor's would otherwise undo,
    // wherever the list puts the two.
    const std::vector<int>& kinds = stepParts_->kinds;
    const std::vector<uint8_t>& settled = stepParts_->activeSettled;
    for (size_t k = 0; k < active.size(); ++k)
        if (kinds[k] == kCapacitorKind && !settled[k]) active[k]->AfterSolve();
    for (size_t k = 0; k < active.size(); ++k)
        if (kinds[k] != kCapacitorKind && !settled[k]) active[k]->AfterSolve();
    for (CComponent* c : flow) c->AfterSolve();
}

void CCircuit::RecordSamples() {
    StepHost& host = Host();
    if (host.ScopeRecording()) {
        if (scopeRedrawRequest) host.ScopeRedraw();
        if (samplesRecorded >= kSampleCap) {
            // The ring is full: the newest sample takes the last place and
            // the ring start moves on.
            samplesRecorded = kSampleCap - 1;
            if (++sampleWraps >= kSampleCap) sampleWraps = 0;
        }
        if (samplesRecorded < 0) samplesRecorded = 0;
        if (sampleWraps < 0 || sampleWraps >= kSampleCap) sampleWraps = 0;
        if (auto record = GetCircuitPartHooks().recordProbeSample; record && probes_)
            for (CPart* p = probes_->firstChild; p; p = p->next) record(p, samplesRecorded);
        ++samplesRecorded;
        ++timeCounter;
        host.ScopeNewSample(timeCounter);
    }
    scopeRedrawRequest = 0;
    if (probeSlotsUsed_ || soundProbe || host.ScopeWantsRecording()) recording = 1;
}

void CCircuit::AnimateExplosions() {
    // Without animation the animation-only display bits are left out.
    uint32_t f = flags_;
    if (!(f & kAnimation)) f &= 0xFFE9FF0Fu;
    std::vector<std::pair<CPart*, CExplode*>> markers;
    if (components_)
        for (CPart* p = components_->firstChild; p; p = p->next)
            if (p->IsDestroyed())
                if (auto* marker = dynamic_cast<CExplode*>(p->firstChild)) markers.emplace_back(p, marker);
    for (auto& [part, marker] : markers) marker->Animate(f);
    explosionHold = 0;
    for (auto& [part, marker] : markers)
        if (marker->Advance(part, f)) explosionHold = 1;
    Host().RefreshViews(false);
}

// --- The reference node ---

namespace {
// Whether a wire or terminal in `part`'s tree is on `node`.
bool HoldsNode(const CPart* part, int node) {
    for (const CPart* c = part->firstChild; c; c = c->next) {
        if (auto* w = dynamic_cast<const CWire*>(c); w && w->node == node) return true;
        if (HoldsNode(c, node)) return true;
    }
    return false;
}
}  // namespace

void CCircuit::ChooseReferenceNode() {
    if (!components_) return;
    // A reference part the design no longer holds is forgotten.
    if (referencePart) {
        bool held = false;
        for (CPart* p = components_->firstChild; p && !held; p = p->next) held = p == referencePart;
        if (!held) referencePart = nullptr;
    }
    auto secondTerminal = [](CPart* p) -> CTerminal* {
        CComponent* c = AsComponent(p);
        return c ? c->GetSecondTerminal() : nullptr;
    };
    // Node 0 goes to a number of its own.
    auto moveNodeZero = [this] {
        const int fresh = AllocateNode();
        if (fresh > 0) RenumberNode(0, fresh);
    };
    if (referencePart)
        if (CTerminal* t = secondTerminal(referencePart); t && t->node != 0) moveNodeZero();

    int bestKind = 0;
    bool bestConnected = false;
    CPart* candidate = nullptr;
    for (CPart* p = components_->firstChild; p; p = p->next) {
        CComponent* c = AsComponent(p);
        if (!c) continue;
        const int kind = c->GetElementKind();
        CTerminal* t = c->GetSecondTerminal();
        const bool connected = t && t->IsConnected();
        if (kind > bestKind || (kind == bestKind && connected && !bestConnected)) {
            candidate = p;
            bestKind = kind;
            bestConnected = connected;
        }
    }
    if (candidate && (!referencePart || bestKind > ElementKindOf(referencePart))) {
        if (referencePart) {
            moveNodeZero();
            if (CTerminal* t = secondTerminal(referencePart)) t->SetMarkerStyle(false);
        }
        // Parts of the greater kinds tie themselves to node 0.
        referencePart = bestKind <= kMaxReferenceKind ? candidate : nullptr;
    }
    if (referencePart)
        if (CTerminal* t = secondTerminal(referencePart)) {
            t->SetMarkerStyle(true);
            const int n = t->node;
            if (n != 0) {
                // Whatever still holds node 0 is on another net than this
                // terminal: it keeps a number of its own.
                if (HoldsNode(this, 0)) moveNodeZero();
                RenumberNode(n, 0);
                if (n < nextFreeNode_) {
                    --nextFreeNode_;
                    if (nextFreeNode_ != n) RenumberNode(nextFreeNode_, n);
                }
            }
        }
    if (linkedCircuit && linkedCircuit->mainDesign) linkedCircuit->nextFreeNode_ = nextFreeNode_;
}

// --- Editing ---

void CCircuit::OnCircuitEdited() {
    NoteDesignChange();
    if (paused_) SetPaused(0);
    RunControl(kRunStop);
    buzzerOn = 0;
    recording = 0;
    ForEveryPart(this, [](CPart* p) { p->OnCircuitEdited(); });
    flags_ |= kEditSuspends;
}

void CCircuit::ToggleEditSuspend(bool recordSnapshot) {
    NoteDesignChange();
    flags_ ^= kEditSuspends;
    if (IsSelectionHolder()) {
        if (components_)
            for (CPart* p = components_->firstChild; p; p = p->next) p->OnEditSuspendToggled();
        return;
    }
    ChooseReferenceNode();
    OrderNodes();
    NotifyProbes();
    ForEveryPart(this, [](CPart* p) { p->OnEditSuspendToggled(); });
    Redraw(GetFlags());
    UpdateSampleRate();
    UpdateQuestionRange();
    RunControl(kRunStart);
    DropRepairHint();
    if (recordSnapshot) SetModifiedAndSnapshot();
}

namespace {
bool ShowsRepairHint() {
    const std::string shown = Ui().StatusText();
    return shown == LoadStringResource(kIdsReplaceHint) || shown == LoadStringResource(kIdsBang);
}
}  // namespace

void CCircuit::DropRepairHint() {
    if (explosionHold || IsSelectionHolder() || Host().ActiveDesign() != this) return;
    if (!ShowsRepairHint()) return;
    CPartIterator it(this);
    while (CPart* p = it.Next())
        if (AsComponent(p) && p->IsDestroyed()) return;
    ShowStatusMessage(LoadStringResource(kIdsIdleStatus));
}

void CCircuit::ClearRepairHint() {
    if (ShowsRepairHint()) Ui().SetStatusText(LoadStringResource(kIdsIdleStatus));
}

bool CCircuit::IsEditAllowed(int request, bool flag) const {
    if (request == 3 && probeSlotsUsed_ > (flag ? 3 : 4)) return false;
    if (explosionHold) return false;
    return !(flags_ & kFileLocked);
}

void CCircuit::ResetSimulation(bool reinitialise) {
    NoteDesignChange();
    solver_->Free();
    KillStepTimer(false);
    if (IsSelectionHolder()) {
        ForgetGroups();
    } else {
        // A wire being drawn from one of the parts that go (Undo pressed
        // with the button still held) ends with them.
        Ctx().wireDraw = CWireDrawState{};
        DeleteGroups();
    }
    if (reinitialise) {
        const uint32_t keep = flags_;
        InitDefaults();
        flags_ = keep;
    }
    idleStepRequest = 0;
}

// --- Sample rate and time base ---

int CCircuit::GetRequiredSampleRate(double& rate) {
    double best = 0.0;
    int code = 0;
    for (CPart* group : {components_, flowObjects_}) {
        if (!group) continue;
        for (CPart* p = group->firstChild; p; p = p->next) {
            CComponent* c = AsComponent(p);
            if (!c) continue;
            double r = 0.0;
            const int k = c->GetRequiredSampleRate(r);
            if (r > best || k == 4) {
                best = r;
                code = k;
            } else if (r == best && k > code) {
                code = k;
            }
            if (code == 4) {
                rate = best;
                return code;
            }
        }
    }
    rate = best;
    return code;
}

void CCircuit::UpdateSampleRate() {
    double required = 0.0;
    const int code = GetRequiredSampleRate(required);
    // The exponent comes from the file: beyond a few hundred the rate is
    // out of range anyway, and a loop over it must not run for ever.
    const int e = std::clamp(minimumSampleRateExponent, -120, 120);
    double minimum = minimumSampleRate * std::pow(1000.0, e);
    if (!std::isfinite(minimum)) minimum = 0.0;
    double rate = required;
    if (minimum > required && code != 4) rate = minimum;
    SetSampleRate(rate);
}

bool CCircuit::SetSampleRate(double rate) {
    if (!(rate > 0.0) || !std::isfinite(rate) || rate == sampleRate) return false;
    sampleRate = rate;
    NoteDesignChange();
    StopSoundOutput();
    NotifyComponents(2);
    NotifyComponents(3);
    ResetTimeBase(true);
    if (Host().ActiveDesign() == this) {
        RunControl(kRunStop);
        RunControl(kRunStart);
    }
    return true;
}

void CCircuit::ResetTimeBase(bool resetScope) {
    samplesRecorded = 0;
    timeCounter = 0;
    NotifyComponents(2);
    if (resetScope) Host().ScopeReset();
    soundWritePosition = 0;
}

bool CCircuit::SetSoundSampleLength(int samples) {
    if (samples == soundSampleLength) return false;
    soundSampleLength = samples;
    StopSoundOutput();
    NotifyComponents(4);
    ResetTimeBase(true);
    return true;
}

void CCircuit::SetSoundRecording(int on) {
    if (on && !soundRecording) {
        StopSoundOutput();
        ResetTimeBase(true);
    }
    soundRecording = on;
}

void CCircuit::SetAutoPlaySound(int on) {
    autoPlaySound = on;
    if (!on) {
        if (!soundRecording) StopSoundOutput();
    } else {
        NotifyComponents(5);
    }
}

void CCircuit::SetAutoPlayLength(int samples) { autoPlayLength = samples; }

void CCircuit::StopSoundOutput() { Host().StopSound(); }

void CCircuit::ShowSampleSettingsDialog() {
    CPauseGuard pause(this);
    // A rate of 0 from a damaged file would divide by zero.
    const double rate = soundSampleRate > 0 ? soundSampleRate : 11025.0;
    int length = soundSampleLength;
    int milliseconds = static_cast<int>(std::lround(autoPlayLength * 1000.0 / rate));
    const int shownLength = length, shownMilliseconds = milliseconds;
    if (!Ui().ChooseSampleSettings(length, milliseconds, static_cast<int>(rate))) return;
    // OK with the lengths as shown changes nothing: the milliseconds were
    // rounded for showing, and taking them back would shift the stored
    // length by a sample.
    if (length == shownLength && milliseconds == shownMilliseconds) return;
    SetSoundSampleLength(length);
    if (milliseconds != shownMilliseconds) autoPlayLength = static_cast<int>(rate * milliseconds / 1000.0);
    // The lengths are stored with the design: a change is an edit.
    SetModifiedAndSnapshot();
}

void CCircuit::StopComponentSounds() {
    if (!components_) return;
    for (CPart* p = components_->firstChild; p; p = p->next)
        if (CComponent* c = AsComponent(p)) c->StopSound();
}

// --- Pausing ---

CPauseGuard::CPauseGuard(CCircuit* circuit) : circuit_(circuit) {
    if (!circuit_ || circuit_->IsPaused()) return;
    circuit_->HoldPause();
    circuit_->StopSoundOutput();
    Host().RefreshViews(false);
    resume_ = true;
}

CPauseGuard::~CPauseGuard() {
    if (resume_ && circuit_) circuit_->SetPaused(0);
}
