// Counters, flip-flops and decoders in running designs, driven by logic
// inputs: each agrees step for step with a small reference model written
// from the parts' tables over long random input sequences; the edge cases
// of the tables; the RS latch settling within a step.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "components/electronic/logic_gates.h"
#include "components/electronic/logic_ics.h"
#include "junction_fixture.h"
#include "support/electronic/logic_designs.h"

namespace {

using namespace electronic_test;

using Inputs = std::vector<bool>;

// --- Reference models: plain integers and Booleans ---

struct Reference {
    virtual ~Reference() = default;
    // The level expected at an output terminal in a step whose inputs are `in`.
    virtual bool Out(int terminal, const Inputs& in) const = 0;
    // What an accepted step with inputs `in` leaves behind.
    virtual void Step(const Inputs& in) { (void)in; }
};

// en clk r; counts when en AND clk falls; a count reaching the limit or r
// high gives 0.
struct CounterRef : Reference {
    int limit;
    bool oneHot;
    int count = 0;
    bool previous = false;
    CounterRef(int l, bool hot) : limit(l), oneHot(hot) {}
    bool Out(int t, const Inputs&) const override {
        if (oneHot) return 12 - t == count;
        return (count >> (6 - t)) & 1;
    }
    void Step(const Inputs& in) override {
        const bool gate = in[0] && in[1];
        if (previous && !gate) ++count;
        if (in[2] || count >= limit) count = 0;
        previous = gate;
    }
};

struct Ref4017 : Reference {
    int count = 0;
    bool previous = false;
    bool Out(int t, const Inputs&) const override { return t == 3 ? count < 5 : 13 - t == count; }
    void Step(const Inputs& in) override {
        const bool gate = !in[0] && in[1];
        if (!previous && gate) ++count;
        if (in[2] || count >= 10) count = 0;
        previous = gate;
    }
};

// r ci clk dei | deo uco co | d e f g a b c
struct Ref4026 : Reference {
    // Segments lit for each digit, as the 4511's digit nodes light them.
    static bool Lit(char segment, int digit) {
        static const std::map<char, std::string> on = {{'a', "0235789"}, {'b', "01234789"}, {'c', "013456789"},
                                                       {'d', "023568"},  {'e', "0268"},     {'f', "045689"},
                                                       {'g', "2345689"}};
        return on.at(segment).find(static_cast<char>('0' + digit)) != std::string::npos;
    }
    int count = 0;
    bool previous = false;
    bool enabled = false;
    bool Out(int t, const Inputs&) const override {
        if (t == 4) return enabled;
        if (t == 5) return Lit('c', count);
        if (t == 6) return count < 5;
        return enabled && Lit("defgabc"[t - 7], count);
    }
    void Step(const Inputs& in) override {
        const bool gate = !in[1] && in[2];
        if (!previous && gate) ++count;
        if (in[0] || count >= 10) count = 0;
        enabled = in[3];
        previous = gate;
    }
};

struct RefD : Reference {
    bool q = true, previous = false;
    bool Out(int t, const Inputs&) const override { return t == 3 ? q : !q; }
    void Step(const Inputs& in) override {
        if (!previous && in[1]) q = in[0];
        previous = in[1];
    }
};

// s j clk k r | ~q q
struct RefJK : Reference {
    bool q = true, previous = false;
    bool Out(int t, const Inputs&) const override { return t == 6 ? q : !q; }
    void Step(const Inputs& in) override {
        if (!previous && in[2]) {
            if (in[1] && in[3]) q = !q;
            else if (in[1]) q = true;
            else if (in[3]) q = false;
        }
        previous = in[2];
        if (in[0]) q = true;
        if (in[4]) q = false;
    }
};

int Code(const Inputs& in) { return in[0] + 2 * in[1] + 4 * in[2] + 8 * in[3]; }

struct RefDecoder : Reference {
    bool Out(int t, const Inputs& in) const override { return Code(in) == 13 - t; }
};

// a b c d ~lt ~bi ~el | d e f g a b c
struct Ref4511 : Reference {
    bool latched = false, previous = false;
    int digit = 0;
    bool Out(int t, const Inputs& in) const override {
        if (!in[4]) return true;  // lamp test
        if (!in[5]) return false;  // blanked
        const int shown = latched ? digit : Code(in);
        return shown < 10 && Ref4026::Lit("defgabc"[t - 7], shown);
    }
    void Step(const Inputs& in) override {
        const bool e = in[6];
        if (previous && !e) latched = false;
        else if (!previous && e) {
            digit = Code(in);
            latched = true;
        }
        previous = e;
    }
};

// --- The rig: a part whose inputs are logic inputs ---

struct PartCase {
    const char* name;
    std::function<CComponent*()> make;
    int inputs;   // terminals 0 .. inputs - 1
    int outputs;  // the terminals after them
    std::function<std::unique_ptr<Reference>()> reference;
    std::vector<double> chance;  // of each input being high in a random step
};

class LogicIcTest : public JunctionTest {
public:
    CComponent* Build(const PartCase& c) {
        run.reset();  // the run of the design before goes first
        Fresh();
        ins.clear();
        for (int k = 0; k < c.inputs; ++k) ins.push_back(Put(new CLogicIn));
        part = Put(c.make());
        for (int k = 0; k < c.inputs; ++k) Tie(ins[static_cast<size_t>(k)], 0, part, k);
        run = std::make_unique<HeadlessRun>(*design);
        return part;
    }
    void TearDown() override {
        run.reset();
        JunctionTest::TearDown();
    }
    // One accepted step with these inputs.
    void Step(const Inputs& in) {
        for (size_t k = 0; k < ins.size(); ++k) ins[k]->displayState = in[k] ? 1 : 0;
        ASSERT_EQ(run->Run(1), 1);
    }
    bool High(int terminal) const { return part->GetTerminal(terminal)->Value() > 2.5; }
    // The output levels as a string of 0 and 1, first output first.
    std::string Outputs(const PartCase& c) const {
        std::string s;
        for (int t = c.inputs; t < c.inputs + c.outputs; ++t) s += High(t) ? '1' : '0';
        return s;
    }

    std::vector<CLogicIn*> ins;
    CComponent* part = nullptr;
    std::unique_ptr<HeadlessRun> run;
};

template <class C>
std::function<CComponent*()> Maker() {
    return [] { return new C; };
}

const std::vector<PartCase>& Cases() {
    static const std::vector<PartCase> cases = {
        {"CCounter16", Maker<CCounter16>(), 3, 4, [] { return std::make_unique<CounterRef>(16, false); },
         {0.85, 0.5, 0.04}},
        {"CCounter10", Maker<CCounter10>(), 3, 4, [] { return std::make_unique<CounterRef>(10, false); },
         {0.85, 0.5, 0.04}},
        {"CCounter10B", Maker<CCounter10B>(), 3, 10, [] { return std::make_unique<CounterRef>(10, true); },
         {0.85, 0.5, 0.04}},
        {"C4017", Maker<C4017>(), 3, 11, [] { return std::make_unique<Ref4017>(); }, {0.15, 0.5, 0.04}},
        {"C4026", Maker<C4026>(), 4, 10, [] { return std::make_unique<Ref4026>(); }, {0.04, 0.15, 0.5, 0.8}},
        {"CDecoder", Maker<CDecoder>(), 4, 10, [] { return std::make_unique<RefDecoder>(); }, {0.5, 0.5, 0.5, 0.5}},
        {"CDtype", Maker<CDtype>(), 2, 2, [] { return std::make_unique<RefD>(); }, {0.5, 0.5}},
        {"CJK", Maker<CJK>(), 5, 2, [] { return std::make_unique<RefJK>(); }, {0.08, 0.5, 0.5, 0.5, 0.08}},
        {"C4511", Maker<C4511>(), 7, 7, [] { return std::make_unique<Ref4511>(); },
         {0.5, 0.5, 0.5, 0.4, 0.9, 0.85, 0.2}},
    };
    return cases;
}

TEST_F(LogicIcTest, EveryPartAgreesWithItsReferenceModelStepForStep) {
    for (const PartCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        Build(c);
        std::unique_ptr<Reference> ref = c.reference();
        std::mt19937 random(19);
        std::uniform_real_distribution<double> draw(0.0, 1.0);
        int mismatches = 0;
        for (int step = 0; step < 400 && mismatches < 3; ++step) {
            Inputs in;
            for (double chance : c.chance) in.push_back(draw(random) < chance);
            std::string expected;
            for (int t = c.inputs; t < c.inputs + c.outputs; ++t) expected += ref->Out(t, in) ? '1' : '0';
            Step(in);
            const std::string got = Outputs(c);
            if (got != expected) {
                ++mismatches;
                ADD_FAILURE() << "step " << step << ": outputs " << got << ", the reference " << expected;
            }
            ref->Step(in);
        }
    }
}

// A scripted run: steps of inputs ("101" = inputs 0 and 2 high), then the
// outputs of one more step with the last inputs.
struct Script {
    const char* what;
    int partCase;
    std::vector<std::string> steps;
    std::string outputs;
};

Inputs Parse(const std::string& s) {
    Inputs in;
    for (char ch : s) in.push_back(ch == '1');
    return in;
}

TEST_F(LogicIcTest, TheEdgeCasesOfTheTables) {
    auto repeat = [](std::vector<std::string> pattern, int times) {
        std::vector<std::string> out;
        for (int i = 0; i < times; ++i) out.insert(out.end(), pattern.begin(), pattern.end());
        return out;
    };
    const std::vector<Script> scripts = {
        {"16 falling edges with en high give 0", 0, repeat({"110", "100"}, 16), "0000"},
        {"15 falling edges give 15", 0, repeat({"110", "100"}, 15), "1111"},
        {"en low counts nothing", 0, repeat({"010", "000"}, 5), "0000"},
        {"en falling while clk is high counts", 0, {"110", "010"}, "0001"},
        {"r high holds 0", 0, repeat({"111", "101"}, 3), "0000"},
        {"the decade counter wraps after 9", 1, repeat({"110", "100"}, 10), "0000"},
        {"9 edges show 9 in BCD", 1, repeat({"110", "100"}, 9), "1001"},
        {"the one-of-ten counter shows 3 on output 3", 2, repeat({"110", "100"}, 3), "0000001000"},
        {"4017: rising edges count while en is low", 3, repeat({"010", "000"}, 4), "10000010000"},
        {"4017: en high counts nothing, co high", 3, repeat({"110", "100"}, 4), "10000000001"},
        {"4017: co low from 5", 3, repeat({"010", "000"}, 5), "00000100000"},
        // r ci clk dei: 3 counted with dei low: deo and the segments low,
        // uco follows segment c, co the count.
        {"4026 with dei low", 4, repeat({"0010", "0000"}, 3), "0110000000"},
        {"4026 with dei high shows 3", 4, repeat({"0011", "0001"}, 3), "1111001111"},
        {"4026: ci high counts nothing", 4, repeat({"0111", "0101"}, 3), "1111110111"},
        {"a fresh D flip-flop shows q high", 6, {"00"}, "01"},
        {"D takes d on a rising clk", 6, {"00", "01", "11"}, "10"},
        // s j clk k r
        {"JK with j and k high toggles on each rising edge", 7, repeat({"01010", "01110"}, 3), "10"},
        {"JK with s and r both high ends low", 7, {"10001"}, "10"},
        {"JK: j alone sets, k alone resets", 7, {"00000", "00110", "00010", "01000", "01100"}, "01"},
        {"the decoder with code 12 drives every output low", 5, {"0011"}, "0000000000"},
        {"the decoder with code 9", 5, {"1001"}, "1000000000"},
        // a b c d ~lt ~bi ~el
        {"the 4511's lamp test lights every segment even when blanked", 8, {"1010000"}, "1111111"},
        {"the 4511 latches 7 while its inputs show 3", 8, {"1110110", "1110111", "1100111"}, "0000111"},
        {"the 4511 follows again when ~el falls", 8, {"1110110", "1110111", "1100111", "1100110"}, "1001111"},
        {"the 4511 blanks codes above 9", 8, {"0101110"}, "0000000"},
        {"the 4511 shows 6 without segment a", 8, {"0110110"}, "1111001"},
        {"the 4511 shows 9 without segment d", 8, {"1001110"}, "0011111"},
    };
    for (const Script& s : scripts) {
        SCOPED_TRACE(s.what);
        const PartCase& c = Cases()[static_cast<size_t>(s.partCase)];
        Build(c);
        for (const std::string& step : s.steps) Step(Parse(step));
        Step(Parse(s.steps.back()));
        EXPECT_EQ(Outputs(c), s.outputs);
    }
}

TEST_F(LogicIcTest, TheCountsAndStatesLiveOnlyInMemory) {
    Build(Cases()[0]);
    for (int i = 0; i < 5; ++i) {
        Step(Parse("110"));
        Step(Parse("100"));
    }
    auto* counter = static_cast<CCounter16*>(part);
    EXPECT_EQ(counter->count, 5);
    counter->ResetState();
    EXPECT_EQ(counter->count, 5);  // a reset keeps the count
    run.reset();
    auto loaded = RoundTrip(*design);
    auto* again = Find<CCounter16>(*loaded);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->count, 0);
    auto* q = new CJK;
    EXPECT_EQ(q->q, 1);
    delete q;
}

// r s ~q q
class RsLatchTest : public LogicIcTest {
public:
    const PartCase rs{"CRS", Maker<CRS>(), 2, 2, nullptr, {}};
};

TEST_F(RsLatchTest, ItSetsResetsAndHoldsWithinOneStep) {
    Build(rs);
    struct Row {
        const char* in;
        const char* out;  // ~q q
    };
    for (const Row& r : {Row{"01", "01"}, Row{"00", "01"}, Row{"10", "10"}, Row{"00", "10"}, Row{"01", "01"},
                         Row{"00", "01"}}) {
        SCOPED_TRACE(r.in);
        Step(Parse(r.in));
        EXPECT_EQ(Outputs(rs), r.out);
    }
}

TEST_F(RsLatchTest, ASimultaneousReleaseSettlesTheSameWayInEveryRun) {
    std::vector<std::string> outcomes;
    for (int run = 0; run < 3; ++run) {
        ProcessRandom().Seed(7);
        Build(rs);
        Step(Parse("11"));
        EXPECT_EQ(Outputs(rs), "00");
        Step(Parse("00"));
        const std::string after = Outputs(rs);
        EXPECT_TRUE(after == "01" || after == "10") << after;
        outcomes.push_back(after);
    }
    EXPECT_EQ(outcomes[1], outcomes[0]);
    EXPECT_EQ(outcomes[2], outcomes[0]);
}

TEST_F(LogicIcTest, ARippleChainCountsTheWrapsOfTheCounterBeforeIt) {
    // The first counts every five steps from the sixth; each wrap to 0
    // lowers its d, which the next counts one step later.
    run.reset();
    design = BuildCounterRipple(3);
    HeadlessRun chain(*design);
    ASSERT_EQ(chain.Run(200), 200);
    std::map<int, int> countsFromTheLeft;
    CPartIterator it(design.get());
    while (CPart* p = it.Next())
        if (auto* c = dynamic_cast<CCounter16*>(p)) countsFromTheLeft[c->bounds.left] = c->count;
    std::vector<int> counts;
    for (const auto& [left, count] : countsFromTheLeft) counts.push_back(count);
    EXPECT_EQ(counts, (std::vector<int>{7, 2, 0}));
}

}  // namespace
