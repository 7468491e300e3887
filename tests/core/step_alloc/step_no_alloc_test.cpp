// Once a run has settled, a simulation step allocates nothing: every part
// resolves what it needs (terminals, partners, class records, lists of the
// parts that take part) when the run starts or the design changes, and the
// step only uses it. This program replaces the global allocation functions
// (and only this program links them): while counting is on, every call is
// counted and its call stack kept, so that a failure names the code that
// allocated.
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "core/circuit.h"
#include "core/context.h"
#include "core/design_version.h"
#include "core/design_file.h"
#include "core/headless_run.h"
#include "platform/random.h"
#include "platform/services.h"
#include "programming/flowchart/flow_start.h"
#include "support/core/step_components.h"
#include "support/core/step_designs.h"
#include "support/electronic/block_designs.h"
#include "support/electronic/ic_designs.h"
#include "support/electronic/junction_designs.h"
#include "support/electronic/logic_designs.h"
#include "support/electronic/system_block_designs.h"
#include "support/flowchart/chip_designs.h"
#include "support/flowchart/chip_io_designs.h"
#include "support/flowchart/flowchart_designs.h"
#include "support/mechanical/electromech_designs.h"
#include "support/mechanical/mechanical_designs.h"
#include "support/mechanical/sliding_designs.h"

// --- The counting allocation functions ---

namespace {

constexpr int kFrames = 24;
constexpr int kKeptStacks = 8192;

struct AllocationStack {
    void* frames[kFrames];
    int depth = 0;
};

std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
AllocationStack keptStacks[kKeptStacks];
std::atomic<int> kept{0};
thread_local bool inHook = false;

[[gnu::noinline]] void Note() {
    if (!counting.load(std::memory_order_relaxed) || inHook) return;
    inHook = true;
    const long n = allocations.fetch_add(1);
    if (n < kKeptStacks) {
        AllocationStack& s = keptStacks[n];
        s.depth = backtrace(s.frames, kFrames);  // unwinds without allocating
        kept.store(static_cast<int>(n + 1));
    }
    inHook = false;
}

[[gnu::noinline]] void* Allocate(std::size_t n) {
    Note();
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    return p;
}

[[gnu::noinline]] void* AllocateAligned(std::size_t n, std::align_val_t a) {
    Note();
    const auto align = std::max(static_cast<std::size_t>(a), sizeof(void*));
    void* p = nullptr;
    if (posix_memalign(&p, align, n ? n : 1) != 0) throw std::bad_alloc();
    return p;
}

}  // namespace

void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return Allocate(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return Allocate(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t n, std::align_val_t a) { return AllocateAligned(n, a); }
void* operator new[](std::size_t n, std::align_val_t a) { return AllocateAligned(n, a); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace {

// The functions on a kept call stack, demangled, from the caller of the
// allocation function up to the step (the program is linked with its
// symbols exported, so that they have names; local ones show as "?").
std::vector<std::string> StackNames(const AllocationStack& s) {
    std::vector<std::string> names;
    // The first two frames are the hook's own (Note, Allocate); the
    // allocation function's follows unless it was a tail call.
    for (int i = 2; i < s.depth; ++i) {
        Dl_info info{};
        std::string name = "?";
        if (dladdr(s.frames[i], &info) && info.dli_sname) {
            int status = 0;
            char* plain = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
            name = status == 0 && plain ? plain : info.dli_sname;
            std::free(plain);
        }
        if (name.rfind("operator new", 0) == 0) continue;
        names.push_back(name);
        if (name.rfind("CCircuit::Step", 0) == 0) break;
    }
    return names;
}

// Whether a function whose name starts with one of `prefixes` is on the
// stack.
bool StackHas(const std::vector<std::string>& names, const std::vector<const char*>& prefixes) {
    for (const std::string& n : names)
        for (const char* p : prefixes)
            if (n.rfind(p, 0) == 0) return true;
    return false;
}

struct CountingScope {
    CountingScope() {
        allocations = 0;
        kept = 0;
        counting = true;
    }
    ~CountingScope() { counting = false; }
};

// --- The designs ---

struct Running {
    std::unique_ptr<CCircuit> design;
    std::function<void()> start;  // run after the run has started (a flowchart's start)
};

Running Just(std::unique_ptr<CCircuit> design) { return {std::move(design), {}}; }

// A design whose flowcharts are started once its run has started.
Running Starting(std::unique_ptr<CCircuit> design, std::vector<CFlowStart*> heads) {
    return {std::move(design), [heads] {
                for (CFlowStart* h : heads) h->Start();
            }};
}

Running Example(const char* name) {
    const std::string path = std::string(VEXO_SOURCE_DIR) + "/examples/" + name;
    DesignLoadResult loaded = LoadDesignFile(path);
    return {std::move(loaded.design), {}};
}

struct Case {
    const char* name;
    std::function<Running()> build;
    int settle;  // steps run before counting: the run resolves what it needs
    int counted;
    // Allocations that belong to what the design does, not to the step's
    // machinery: text the program writes or shows grows its storage.
    std::vector<const char*> allowed = {};
    // Allocations of known faults not mended yet (each with its reason in
    // the table): the case fails once none of them is seen any more, so
    // that the mark is taken away.
    std::vector<const char*> pending = {};
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The solver's analysis of a changed pattern of stamps, and what is
// indexed anew by the blocks it finds: each block's tied nodes, and the
// parts each block's solution reaches.
const std::vector<const char*> kSolverPattern = {"CMatrix::AnalysePattern", "CMatrix::IndexTiedNodesByBlock",
                                                 "PassSearch::Map"};
// What flowcharts write and show: write boxes and monitors, the captions
// of calls waiting for a subroutine, and the rich text those become.
const std::vector<const char*> kFlowchartTexts = {"CWriteBox::AppendText", "CFlowStart::RefreshMonitors",
                                                  "CFlowGoSub::ShowControlIn", "CText::Draw"};
// A send block's lookup of the receiving blocks.
const std::vector<const char*> kSerialLookups = {"CFlowStart::CollectReceivers"};

// Long enough for every part to go through its states while counted: the
// astable swings several times, the flowcharts go round their loops, the
// counters count.
const Case kCases[] = {
    // The network solver analyses the stamps' pattern again, with new
    // arrays, when a switch changes it (the solver's own step code).
    {"example astable-lamp", [] { return Example("astable-lamp.wzn"); }, 20, 400, {}, kSolverPattern},
    {"example block-potentiometer", [] { return Example("block-potentiometer.wzn"); }, 20, 200},
    // The meter formats its reading into a new string every step.
    {"example buzzer-square-wave", [] { return Example("buzzer-square-wave.wzn"); }, 20, 400, {}, {"FormatMeterReading"}},
    {"example carts", [] { return Example("carts.wzn"); }, 20, 200},
    {"example chain-and-gears", [] { return Example("chain-and-gears.wzn"); }, 20, 200},
    {"example chip-led", [] { return Example("chip-led.wzn"); }, 20, 200},
    {"example clock-counter", [] { return Example("clock-counter.wzn"); }, 20, 400},
    {"example flowchart-blink", [] { return Example("flowchart-blink.wzn"); }, 20, 400},
    // Sending walks the design for the receiving blocks.
    {"example flowchart-serial", [] { return Example("flowchart-serial.wzn"); }, 20, 400, kFlowchartTexts, kSerialLookups},
    // A read block waiting for its input box walks the design for the
    // boxes in every step.
    {"example flowchart-subroutine", [] { return Example("flowchart-subroutine.wzn"); }, 20, 400, kFlowchartTexts,
     {"CFlowStart::TakeInputValue"}},
    {"example flowchart-wait", [] { return Example("flowchart-wait.wzn"); }, 20, 400},
    {"example flywheel-coupling", [] { return Example("flywheel-coupling.wzn"); }, 20, 200},
    {"example fuse-blows", [] { return Example("fuse-blows.wzn"); }, 20, 200},
    {"example mass-on-spring", [] { return Example("mass-on-spring.wzn"); }, 20, 200},
    {"example motor-cog-train", [] { return Example("motor-cog-train.wzn"); }, 20, 200},
    {"example potentiometer-rail", [] { return Example("potentiometer-rail.wzn"); }, 20, 200},
    {"example pressure-pad-alarm", [] { return Example("pressure-pad-alarm.wzn"); }, 20, 200},
    {"example rack-and-pinion", [] { return Example("rack-and-pinion.wzn"); }, 20, 200, {}, kSolverPattern},
    {"example rc-charging", [] { return Example("rc-charging.wzn"); }, 20, 200},
    {"example red-led", [] { return Example("red-led.wzn"); }, 20, 200},
    {"example solenoid", [] { return Example("solenoid.wzn"); }, 20, 200},
    {"example text-and-values", [] { return Example("text-and-values.wzn"); }, 20, 200},
    {"example transistor-switch", [] { return Example("transistor-switch.wzn"); }, 20, 200},
    {"example voltage-divider", [] { return Example("voltage-divider.wzn"); }, 20, 200},
    {"rc ladder", [] { return Just(MakeRcLadder(40)); }, 5, 50},
    {"diode chain", [] { return Just(MakeDiodeChain(20, 1000.0, 0.0, 40.0, 20.0, 1000.0)); }, 5, 100},
    {"gate chain", [] { return Just(BuildInverterChain(10)); }, 20, 200},
    {"counter", [] { return Just(BuildCounterRipple(4)); }, 20, 300},
    {"logic parts", [] { return Just(BuildLogicPartsSample()); }, 20, 200},
    {"system blocks", [] { return Just(BuildSystemBlocksSample()); }, 20, 200},
    {"transistor stage", [] { return Just(BuildInverterLadder(4)); }, 20, 200},
    {"junction parts", [] { return Just(BuildJunctionPartsSample()); }, 20, 200},
    {"lamps and chips", [] { return Just(BuildLampsAndICsSample()); }, 20, 200},
    {"555 astable", [] { return Just(BuildAstable(1000.0, 10000.0, 1e-6, 20000.0)); }, 20, 800, {}, kSolverPattern},
    {"op-amp relaxation", [] { return Just(BuildOpampRelaxation(1e-6, 20000.0)); }, 20, 400},
    {"flowchart chip program",
     [] {
         BlinkFlowchart b = BuildBlinkFlowchart(50.0, 0.5);
         return Starting(std::move(b.design), {b.start});
     },
     20, 200},
    {"flowchart subroutine",
     [] {
         SharedSubroutine s = BuildSharedSubroutine(50.0, 0.5);
         return Starting(std::move(s.design), {s.first, s.second});
     },
     20, 200, kFlowchartTexts,
     // Writing walks the design for the write boxes; a call that takes
     // control holds a reference to its head anew.
     {"CFlowStart::CollectViewers", "CPart::HoldReference"}},
    {"serial pair",
     [] {
         SerialPair p = BuildSerialPair(100.0, true, true);
         return Starting(std::move(p.design), {p.senderHead, p.receiverHead});
     },
     20, 300, kFlowchartTexts, kSerialLookups},
    {"chip types", [] { return Just(BuildChipTypesSample()); }, 20, 100},
    {"chip port blocks", [] { return Just(BuildPortBlocksSample()); }, 20, 100},
    {"chip io blocks", [] { return Just(BuildChipIoBlocksSample()); }, 20, 100},
    {"mechanical assembly", [] { return Just(BuildChainAndGears()); }, 20, 200},
    {"cog train", [] { return Just(BuildCogTrain(6)); }, 20, 200},
    {"mechanical loads", [] { return Just(BuildMechanicalLoadsSample()); }, 20, 200},
    {"motor cog train", [] { return Just(BuildMotorCogTrain()); }, 20, 200},
    {"solenoid on rail", [] { return Just(BuildSolenoidOnRail()); }, 20, 200},
    {"two masses on a spring", [] { return Just(BuildTwoMassesOnSpring()); }, 20, 200},
    {"rack and pinion", [] { return Just(BuildRackAndPinion()); }, 20, 200, {}, kSolverPattern},
};

class StepNoAlloc : public testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        ResetCoreContext();
        ResetRunPacing();
        ProcessRandom().Seed(1);
        LinkStepComponentClasses();
        // The unwinder loads its tables on first use: not while counting.
        void* frames[4];
        backtrace(frames, 4);
    }
    void TearDown() override { ResetCoreContext(); }
    UiService quiet;
    ServiceScope services{&quiet};
};

TEST_P(StepNoAlloc, SettledStepsAllocateNothing) {
    const Case& c = GetParam();
    Running r = c.build();
    ASSERT_TRUE(r.design) << "the design did not load";
    HeadlessRun run(*r.design);
    if (r.start) r.start();
    ASSERT_EQ(run.Run(c.settle), c.settle) << "steps refused while settling";
    int accepted = 0;
    long counted = 0;
    const uint64_t compiles = StepCompileCount();
    {
        CountingScope scope;
        accepted = run.Run(c.counted);
        counted = allocations.load();
    }
    ASSERT_EQ(accepted, c.counted) << "steps refused while counted";
    // Nothing was edited, so the step compiled when the run began serves.
    EXPECT_EQ(StepCompileCount(), compiles) << "the step was compiled again without an edit";
    ASSERT_LE(counted, kKeptStacks) << counted << " allocations in " << c.counted << " steps, too many to tell apart";
    long unexplained = 0;
    long pending = 0;
    std::string where;
    for (int i = 0; i < kept.load(); ++i) {
        const std::vector<std::string> names = StackNames(keptStacks[i]);
        if (StackHas(names, c.pending)) {
            ++pending;
        } else if (!StackHas(names, c.allowed)) {
            if (unexplained++ < 8) {
                where += "  allocation " + std::to_string(i) + ":\n";
                for (const std::string& n : names) where += "    " + n + "\n";
            }
        }
    }
    EXPECT_EQ(unexplained, 0) << unexplained << " allocations in " << c.counted << " steps; the first ones:\n" << where;
    if (!c.pending.empty()) {
        EXPECT_GT(pending, 0) << "the allocations marked pending are gone: take the mark away";
    }
}

// The hook itself: an allocation while counting is seen (so a zero above
// means none was made).
TEST(StepNoAllocHook, SeesAnAllocationWhileCounting) {
    long counted = 0;
    {
        CountingScope scope;
        auto text = std::make_unique<std::string>(100, 'x');
        counted = allocations.load();
    }
    EXPECT_GE(counted, 1);
}

INSTANTIATE_TEST_SUITE_P(Designs, StepNoAlloc, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                             std::string name = info.param.name;
                             std::replace_if(name.begin(), name.end(), [](char ch) { return !std::isalnum(ch); }, '_');
                             return name;
                         });

}  // namespace
