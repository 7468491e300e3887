// The 555 timer and the op-amp in running designs: the astable period
// against the closed form of the timer's own thresholds, the supply that
// powers it, the order of its comparators; the op-amp's output window and
// current limit for both models, its pole, a non-inverting amplifier
// against its closed form and against ngspice, the property page's type
// change, the 324's pin check and the stored type word.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <regex>
#include <vector>

#include "../../core/solver/spice_network.h"
#include "components/electronic/electronic_conventions.h"
#include "components/electronic/lamps.h"
#include "components/electronic/reactive.h"
#include "components/electronic/timer_opamp.h"
#include "core/context.h"
#include "core/part_archive.h"
#include "core/registry.h"
#include "junction_fixture.h"
#include "support/core/fake_property_page.h"
#include "support/core/part_fixtures.h"
#include "support/electronic/ic_designs.h"

namespace {

using namespace electronic_test;

class TimerTest : public JunctionTest {};

TEST_F(TimerTest, TheAstablePeriodIsItsThresholdsClosedFormPlusOneStepPerEdge) {
    struct Case {
        double r1, r2, farads;
    };
    const double rate = 1000.0;
    for (const Case& c : {Case{1000.0, 10000.0, 47e-6}, Case{10000.0, 68000.0, 10e-6}, Case{4700.0, 4700.0, 100e-6}}) {
        SCOPED_TRACE(::testing::Message() << c.r1 << " " << c.r2 << " " << c.farads);
        AstableParts parts;
        design = BuildAstable(c.r1, c.r2, c.farads, rate, &parts);
        HeadlessRun run(*design);
        std::vector<int> rising;
        int last = parts.timer->outputHigh;
        const double closed = std::log(2.0) * (c.r1 + 2.0 * c.r2) * c.farads;
        const int steps = static_cast<int>(4.5 * closed * rate);
        for (int k = 1; k <= steps; ++k) {
            ASSERT_EQ(run.Run(1), 1);
            const int now = parts.timer->outputHigh;
            if (now && !last) rising.push_back(k);
            last = now;
        }
        ASSERT_GE(rising.size(), 3u);
        // Each edge comes one step after the capacitor crossed its level.
        const double expected = closed + 2.0 / rate;
        for (size_t i = 2; i < rising.size(); ++i)
            EXPECT_NEAR((rising[i] - rising[i - 1]) / rate, expected, 0.01 * expected + 1.0 / rate);
        // The lamp follows the output.
        EXPECT_FALSE(parts.lamp->IsDestroyed());
    }
}

TEST_F(TimerTest, TwoVoltsDoNotPowerTheTimer) {
    for (double supply : {2.0, 3.0}) {
        SCOPED_TRACE(supply);
        Fresh();
        auto* t = Put(new C555);
        CVoltRail* vcc = Rail(supply);
        Wire(vcc, t, C555::kVcc);
        Wire(vcc, t, C555::kReset);
        Wire(Earth(), t, C555::kGround);
        Wire(Earth(), t, C555::kTrigger);  // asks for a high output
        Feed(Rail(1.0), t, C555::kOutput, 1000.0);
        Run(3);
        const double out = t->GetTerminal(C555::kOutput)->Value();
        if (supply < 2.5) {
            EXPECT_EQ(t->powered, 0);
            EXPECT_NEAR(out, 1.0, 1e-9);  // the output floats
        } else {
            EXPECT_EQ(t->powered, 1);
            EXPECT_EQ(t->outputHigh, 1);
            EXPECT_GT(out, 2.5);
        }
    }
}

TEST_F(TimerTest, ResetComesBeforeTriggerAndTriggerBeforeThreshold) {
    // 9 V: the control pin at 6 V, the trigger level 3 V.
    struct Case {
        double reset, trigger, threshold;
        int before;
        int after;
    };
    const Case cases[] = {
        {0.0, 0.0, 9.0, 1, 0},  // reset wins over trigger
        {9.0, 0.0, 9.0, 0, 1},  // trigger wins over threshold
        {9.0, 4.0, 9.0, 1, 0},  // threshold
        {9.0, 4.0, 5.0, 1, 1},  // nothing decides: the state stays
        {9.0, 4.0, 5.0, 0, 0},
        {2.9, 4.0, 5.0, 1, 0},  // reset below half the control voltage
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.reset << " " << c.trigger << " " << c.threshold << " from " << c.before);
        Fresh();
        auto* t = Put(new C555);
        Wire(Rail(9.0), t, C555::kVcc);
        Wire(Earth(), t, C555::kGround);
        Wire(Rail(c.reset), t, C555::kReset);
        Wire(Rail(c.trigger), t, C555::kTrigger);
        Wire(Rail(c.threshold), t, C555::kThreshold);
        t->outputHigh = c.before;
        Run(2);
        EXPECT_NEAR(t->GetTerminal(C555::kControl)->Value(), 6.0, 1e-6);
        EXPECT_EQ(t->outputHigh, c.after);
    }
}

// --- The op-amp ---

class OpampTest : public JunctionTest {
protected:
    C741* NewOpamp(int type, double plus, double minus) {
        auto* op = Put(new C741);
        op->SetModelType(type, true);
        COpampSupply* s = op->GetSupplyLabel();
        EXPECT_NE(s, nullptr);
        s->number.SetValue(plus);
        s->negativeSupply.SetValue(minus);
        op->SetControlState(nullptr, 0);
        return op;
    }
};

TEST_F(OpampTest, OpenLoopOutputsStopAtTheirWindows) {
    struct Case {
        int type;
        double plus, minus, vd;
        double out;
    };
    const Case cases[] = {
        {C741::k741, 9.0, -9.0, 0.5, 7.0},  {C741::k741, 9.0, -9.0, -0.5, -7.0},
        {C741::k324, 9.0, 0.0, 0.5, 7.5},   {C741::k324, 9.0, 0.0, -0.5, 0.0},
        {C741::k741, 15.0, 5.0, 0.5, 13.0},
        // Supplies closer than the 324's 1.5 V headroom: the window shrinks to
        // the negative supply instead of turning inside out.
        {C741::k324, 1.2, 0.0, 0.5, 0.0}, {C741::k324, 1.2, 0.0, -0.5, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.type << " " << c.plus << "/" << c.minus << " vd " << c.vd);
        Fresh();
        C741* op = NewOpamp(c.type, c.plus, c.minus);
        const double mid = (c.plus + c.minus) / 2.0;
        Wire(Rail(mid + c.vd), op, 1);
        Wire(Rail(mid), op, 0);
        Run(5);
        ASSERT_FALSE(op->IsDestroyed());
        // Unloaded, the 75 ohms drop nothing.
        EXPECT_NEAR(op->GetTerminal(2)->Value(), c.out, 1e-3);
    }
}

TEST_F(OpampTest, AShortedOutputDeliversTheCurrentLimit) {
    for (auto [type, amps] : {std::pair{int(C741::k741), 0.025}, std::pair{int(C741::k324), 0.040}}) {
        for (double vd : {0.5, -0.5}) {
            SCOPED_TRACE(::testing::Message() << type << " " << vd);
            Fresh();
            C741* op = NewOpamp(type, 9.0, -9.0);
            Wire(Rail(vd), op, 1);
            Wire(Earth(), op, 0);
            Wire(Earth(), op, 2);
            Run(5);
            EXPECT_NEAR(std::fabs(op->GetTerminal(2)->Current()), amps, 1e-9);
            // The current leaves the op-amp towards a lower output.
            EXPECT_NEAR(op->GetTerminal(2)->Current(), vd > 0 ? -amps : amps, 1e-9);
        }
    }
}

TEST_F(OpampTest, ThePoleMovesTheFilteredValueByOneOverCPlusOnePerStep) {
    const double rate = 1000.0;
    design->SetSampleRate(rate);
    C741* op = NewOpamp(C741::k741, 9.0, -9.0);
    // 0.1 mV keeps both inner stages linear (the target stays near 2 V).
    Wire(Rail(0.0001), op, 1);
    Wire(Earth(), op, 0);
    opampImpl* model = op->GetModel();
    ASSERT_NE(model, nullptr);
    const double c = 0.0032 * rate;
    EXPECT_DOUBLE_EQ(model->FilterFactor(), c);
    HeadlessRun run(*design);
    std::vector<double> y;
    for (int k = 0; k < 6; ++k) {
        ASSERT_EQ(run.Run(1), 1);
        ASSERT_EQ(model->inputStage.m_state, 2);
        ASSERT_EQ(model->swingStage.m_state, 2);
        y.push_back(model->y);
    }
    const double u = model->inputStage.m_slope * 0.0001 + model->inputStage.m_intercept;
    for (size_t k = 1; k < y.size(); ++k) EXPECT_NEAR((u - y[k]) / (u - y[k - 1]), c / (c + 1.0), 1e-9) << k;
}

// An op-amp made in one design and put in another (a paste lands, a carried
// part is put down) filters at the rate of the design it is in, and takes
// its step there, also once the first is gone.
TEST_F(OpampTest, ThePoleFollowsTheDesignThePartIsIn) {
    for (int type : {C741::k741, C741::k324}) {
        SCOPED_TRACE(type);
        Fresh();
        design->SetSampleRate(1000.0);
        auto first = std::make_unique<CCircuit>();
        first->SetSampleRate(250.0);
        C741* op = NewOpamp(type, 9.0, -9.0);
        op->SetCircuit(first.get());
        // Its model made while it is in the first design.
        op->SetModelType(type == C741::k741 ? C741::k324 : C741::k741, false);
        op->SetModelType(type, false);
        opampImpl* model = op->GetModel();
        ASSERT_NE(model, nullptr);
        EXPECT_DOUBLE_EQ(model->FilterFactor(), 0.0032 * 250.0);
        op->SetCircuit(design.get());
        first.reset();
        EXPECT_DOUBLE_EQ(model->FilterFactor(), 0.0032 * 1000.0);
        EXPECT_EQ(model->Design(), design.get());
        model->AfterSolve();
    }
}

// A non-inverting amplifier: input on the non-inverting pin, Rg from the
// inverting pin to earth, Rf from the output back to it.
struct Amplifier {
    C741* op = nullptr;
    double out = 0.0;
};

TEST_F(OpampTest, ANonInvertingAmplifierMatchesItsClosedFormAndNgspice) {
    struct Case {
        int type;
        double plus, minus, vin, rf, rg;
    };
    const Case cases[] = {
        {C741::k741, 9.0, -9.0, 0.5, 10000.0, 1000.0},
        {C741::k741, 9.0, -9.0, -0.2, 22000.0, 4700.0},
        {C741::k324, 9.0, 0.0, 0.3, 4700.0, 1000.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.type << " vin " << c.vin << " rf " << c.rf << " rg " << c.rg);
        Fresh();
        C741* op = NewOpamp(c.type, c.plus, c.minus);
        Wire(Rail(c.vin), op, 1);
        Feed(Earth(), op, 0, c.rg);
        CResistor* rf = Res(c.rf);
        Tie(op, 2, rf, 0);
        Tie(rf, 1, op, 0);
        Run(40);
        const double out = op->GetTerminal(2)->Value();
        EXPECT_NEAR(out, c.vin * (1.0 + c.rf / c.rg), 0.002 * std::fabs(out) + 1e-3);

        // ngspice: the same open-loop gain about mid-supply behind 75 ohms.
        const double gain = c.type == C741::k741 ? 20000.0 : 100000.0;
        const double mid = (c.plus + c.minus) / 2.0;
        const std::string deck = fmt::format(
            "non-inverting amplifier\nVIN 1 0 DC {}\nVMID 5 0 DC {}\nE1 4 5 1 3 {}\nROUT 4 2 75\nRF 2 3 {}\nRG 3 0 {}\n"
            ".control\nset numdgt=12\nop\nprint v(2)\nquit\n.endc\n.end\n",
            c.vin, mid, gain, c.rf, c.rg);
        spicecheck::TempDir dir;
        ASSERT_TRUE(dir.Ok());
        {
            std::ofstream f(dir.Path() / "deck.cir", std::ios::binary);
            f << deck;
        }
        const spicecheck::ProcessResult r = spicecheck::RunProcess({"ngspice", "-b", "deck.cir"}, dir.Path());
        ASSERT_TRUE(r.started);
        std::smatch m;
        const std::regex printed(R"(v\(2\) = ([-+0-9.eE]+))");
        ASSERT_TRUE(std::regex_search(r.output, m, printed)) << r.output;
        const double spice = std::stod(m[1].str());
        EXPECT_NEAR(out, spice, 1e-6 + 1e-6 * std::fabs(spice));
    }
}

struct FakeCmdUI : CmdUI {
    explicit FakeCmdUI(int id) : id_(id) {}
    int Id() const override { return id_; }
    void Enable(bool on) override { enabled = on; }
    void SetCheck(int) override {}
    int id_;
    bool enabled = true;
};

TEST_F(OpampTest, ThePageChangesTheTypeAndItsLabel) {
    C741* op = Put(new C741);
    EXPECT_EQ(op->GetModelType(), C741::k324);
    COpampSupply* first = op->GetSupplyLabel();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->negativeSupply.GetValue(), 0.0);
    EXPECT_EQ(op->maxV, 32.0);

    FakePropertyPage page;
    for (int id : {kOpampPositiveSupplyBox, kOpampNegativeSupplyBox, kOpampTypeCombo, 45242, 45243}) page.AddControl(id);
    op->InitPropertyPage(&page);
    ASSERT_EQ(page.GetListCount(kOpampTypeCombo), 2);
    EXPECT_EQ(page.GetListItemText(kOpampTypeCombo, 0), "741");
    EXPECT_EQ(page.GetListItemText(kOpampTypeCombo, 1), "324");
    EXPECT_EQ(page.GetListSelection(kOpampTypeCombo), 1);
    EXPECT_FALSE(page.IsEnabled(kOpampNegativeSupplyBox));
    EXPECT_EQ(page.controls[45242].bitmap, 6013);
    EXPECT_EQ(page.controls[45243].bitmap, 6014);
    FakeCmdUI before(kOpampNegativeSupplyBox);
    op->OnUpdatePropertyControl(before);
    EXPECT_FALSE(before.enabled);

    op->DoPropertyExchange(page);
    page.saving = true;
    page.SetListSelection(kOpampTypeCombo, 0);
    op->DoPropertyExchange(page);
    EXPECT_EQ(op->GetModelType(), C741::k741);
    EXPECT_TRUE(page.IsEnabled(kOpampNegativeSupplyBox));
    FakeCmdUI after(kOpampNegativeSupplyBox);
    op->OnUpdatePropertyControl(after);
    EXPECT_TRUE(after.enabled);
    COpampSupply* second = op->GetSupplyLabel();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);  // the old label was replaced (and freed: the sanitizers watch)
    EXPECT_EQ(second->negativeSupply.GetValue(), -9.0);
    int labels = 0;
    for (CPart* p = op->firstChild; p; p = p->next) labels += dynamic_cast<COpampSupply*>(p) != nullptr;
    EXPECT_EQ(labels, 1);

    // Its ratings are a fresh 741's, none left from the 324.
    C741 fresh;
    fresh.SetModelType(C741::k741, false);
    EXPECT_EQ(op->maxV, fresh.maxV);
    EXPECT_EQ(op->maxRV, fresh.maxRV);
    EXPECT_EQ(op->maxI, fresh.maxI);
    EXPECT_EQ(op->maxP, fresh.maxP);
    EXPECT_EQ(op->maxRV, 1.0);
    EXPECT_EQ(op->maxV, kUnrated);
    // And back: the 324 is not left with the 741's reverse rating.
    op->SetModelType(C741::k324, true);
    EXPECT_EQ(op->maxRV, 32.0);
}

TEST_F(OpampTest, A324PinBelowItsNegativeSupplyDestroysIt) {
    for (double below : {0.30, 0.31}) {
        SCOPED_TRACE(below);
        Fresh();
        C741* op = NewOpamp(C741::k324, 9.0, 0.0);
        Wire(Rail(-below), op, 0);
        Wire(Earth(), op, 1);
        Run(2);
        if (below > 0.305) {
            ASSERT_TRUE(op->IsDestroyed());
            EXPECT_EQ(MarkerOf(op)->messageId, kMsgBelowSupply);
            EXPECT_NEAR(MarkerOf(op)->rating, 0.3, 1e-12);
        } else {
            EXPECT_FALSE(op->IsDestroyed());
        }
    }
}

TEST_F(OpampTest, TheStoredTypeWordAndItsAbsenceInOlderFiles) {
    struct Case {
        uint16_t version;
        int type;
        int loaded;
    };
    for (const Case& c : {Case{0x20C1, C741::k324, C741::k324}, Case{0x20C1, C741::k741, C741::k741},
                          Case{0x20BD, C741::k324, C741::k741}, Case{0x10BF, C741::k324, C741::k324}}) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.version << " type " << c.type);
        C741 op;
        op.AttachToCircuit(nullptr);
        op.SetModelType(c.type, true);
        const std::vector<uint8_t> bytes = SavePartTree(op, c.version, false, true);
        CArchive ar(bytes.data(), bytes.size());
        Ctx().fileVersion = c.version;
        std::unique_ptr<CPart> back(ReadPartObject(ar));
        ASSERT_NE(back, nullptr);
        back->SerializeLinks(ar);
        EXPECT_EQ(ar.BytesLeft(), 0u);
        auto* op2 = dynamic_cast<C741*>(back.get());
        ASSERT_NE(op2, nullptr);
        EXPECT_EQ(op2->GetModelType(), c.loaded);
        EXPECT_NE(op2->GetModel(), nullptr);
        EXPECT_NE(op2->GetSupplyLabel(), nullptr);
        Ctx().fileVersion = 0x20C1;
    }
}

TEST_F(OpampTest, RetiredOpampTakesItsLayout) {
    GetPartRegistry();
    ExpectRetiredLayout(*design, "C741Y", "C741", 6, CRect(0, -6, 24, 23));
}

}  // namespace
