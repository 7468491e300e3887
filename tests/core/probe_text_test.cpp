// The probe samples as clipboard text: header, rows, number forms, the
// quantity choice and the order of the rows once the ring has wrapped.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/circuit.h"
#include "core/context.h"
#include "core/terminal.h"
#include "instruments/probe.h"
#include "platform/services.h"
#include "support/core/part_search.h"
#include "support/core/step_components.h"
#include "support/core/step_designs.h"
#include "support/core/step_hosts.h"

namespace {

class ChoosingUi : public ScriptedUiService {
public:
    bool ChooseProbeQuantities(uint32_t measured, uint32_t& ticked) override {
        offeredMeasured = measured;
        offeredTicks = ticked;
        if (!confirm) return false;
        ticked = answer;
        return true;
    }
    bool confirm = true;
    uint32_t answer = 0xFFFFFFFF;
    uint32_t offeredMeasured = 0;
    uint32_t offeredTicks = 0;
};

using parttest::Find;

class ProbeTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetCoreContext();
        ResetRunPacing();
        host.scopeRecording = true;
        InstallProbeHooks();
    }
    void TearDown() override { ResetCoreContext(); }

    // A probe of that colour with its tip on the target's middle.
    CProbe* AddProbe(CCircuit& d, int colour, CPart* target) {
        for (int c = 0; c < colour; ++c) d.MarkProbeColourUsed(c);
        CProbe* p = AddProbeAt(d, target->bounds.CenterPoint());
        EXPECT_NE(p, nullptr);
        if (p) {
            EXPECT_EQ(p->Number(), colour);
            EXPECT_EQ(p->Target(), target);
        }
        return p;
    }

    ChoosingUi ui;
    ManualClock clock;
    FakeStepHost host;
    Clipboard clipboard;
    ServiceScope scope{&ui, &clock, &host, &clipboard};
};

TEST_F(ProbeTextTest, TwoProbesOfARunAsATable) {
    // v(n) = 2.5 + v(n-1) / 2 on the capacitor: 2.5 V, then 3.75 V.
    auto d = MakeRcLadder(1, 1000.0, 1e-6, 5.0, 1000.0);
    // The source's current leaves its positive end: negative, as the
    // design keeps signed currents.
    AddProbe(*d, 0, Find<CStepSource>(*d));
    AddProbe(*d, 1, Find<CStepCapacitor>(*d));
    ASSERT_TRUE(d->Step());
    ASSERT_TRUE(d->Step());
    const auto text = d->CopyProbeDataToClipboard();
    ASSERT_TRUE(text.has_value());
    // Each row stands at the end of the step that recorded it (1 ms a
    // step): the first at 1 ms, not at 0.
    EXPECT_EQ(*text,
              "Time (s)\tRed Probe (V)\tRed Probe (A)\tBlue Probe (V)\tBlue Probe (A)\r\n"
              "0.00100000\t5.00000000\t-0.00250000\t2.50000000\t0.00250000\r\n"
              "0.00200000\t5.00000000\t-0.00125000\t3.75000000\t0.00125000");
    EXPECT_EQ(clipboard.Text(), *text);
    EXPECT_EQ(ui.offeredMeasured, 3u);

    // Only voltage ticked: the current column goes, and the choice stays.
    ui.answer = 1;
    ASSERT_TRUE(d->CopyProbeDataToClipboard().has_value());
    EXPECT_EQ(clipboard.Text(),
              "Time (s)\tRed Probe (V)\tBlue Probe (V)\r\n"
              "0.00100000\t5.00000000\t2.50000000\r\n"
              "0.00200000\t5.00000000\t3.75000000");
    ui.confirm = false;
    d->CopyProbeDataToClipboard();
    EXPECT_EQ(ui.offeredTicks, 1u);
}

TEST_F(ProbeTextTest, CancelCopiesNothing) {
    auto d = MakeRcLadder(1);
    AddProbe(*d, 0, Find<CStepCapacitor>(*d));
    d->Step();
    clipboard.SetText("before");
    ui.confirm = false;
    EXPECT_FALSE(d->CopyProbeDataToClipboard().has_value());
    EXPECT_EQ(clipboard.Text(), "before");
}

TEST_F(ProbeTextTest, WithoutProbesTheTextIsTheMessage) {
    auto d = MakeRcLadder(1);
    d->Step();
    EXPECT_EQ(d->CopyProbeDataToClipboard().value_or(""), "There are no probes in the design, so no data.");
}

TEST_F(ProbeTextTest, ValuesNearZeroAndBeyondTheLimit) {
    struct Case {
        double value;
        const char* cell;
    };
    const Case cases[] = {
        {3e-9, "\t0.0"},
        {-3e-9, "\t0.0"},
        {0.0, "\t0.0"},
        {-2e13, "\t-1000000000000.00000000"},
        {2e13, "\t1000000000000.00000000"},
        {1e12, "\t1000000000000.00000000"},
        {1.5, "\t1.50000000"},
        {-0.25, "\t-0.25000000"},
        {6e-9, "\t0.00000001"},
        {5e-9, "\t0.00000001"},  // the band is open: its ends are written
        {-5e-9, "\t-0.00000001"},
        {123.456789012, "\t123.45678901"},
    };
    auto d = MakeRcLadder(1);
    auto* cap = Find<CStepCapacitor>(*d);
    AddProbe(*d, 2, cap);
    d->sampleRate = 4.0;
    for (const Case& k : cases) {
        // One sample of the capacitor's voltage, recorded as step 7 does:
        // it stands at 7 / 4 s.
        d->timeCounter = 6;
        d->samplesRecorded = 0;
        cap->GetTerminal(0)->SetValue(k.value);
        cap->GetTerminal(1)->SetValue(0.0);
        d->RecordSamples();
        EXPECT_EQ(d->BuildProbeDataText(0x1), std::string("Time (s)\tPurple Probe (V)\r\n1.75000000") + k.cell)
            << k.value;
    }
}

TEST_F(ProbeTextTest, AfterTheRingWrapsTheRowsRunFromTheOldestSample) {
    auto d = MakeRcLadder(1);
    auto* cap = Find<CStepCapacitor>(*d);
    AddProbe(*d, 3, cap);
    d->sampleRate = 1.0;
    // 10001 samples whose values are their numbers, sample k recorded by
    // step k + 1: the ring keeps the latest 9999, from sample 2 (at 3 s) on.
    for (int k = 0; k <= 10000; ++k) {
        cap->GetTerminal(0)->SetValue(k);
        cap->GetTerminal(1)->SetValue(0.0);
        d->RecordSamples();
    }
    ASSERT_EQ(d->samplesRecorded, 9999);
    ASSERT_EQ(d->sampleWraps, 2);
    const std::string text = d->BuildProbeDataText(1);
    const size_t firstRow = text.find("\r\n") + 2;
    EXPECT_EQ(text.substr(firstRow, text.find("\r\n", firstRow) - firstRow), "3.00000000\t2.00000000");
    const size_t lastRow = text.rfind("\r\n") + 2;
    EXPECT_EQ(text.substr(lastRow), "10001.00000000\t10000.00000000");
    size_t rows = 0;
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) ++rows;
    EXPECT_EQ(rows, 9999u);  // line ends: after the header and between rows
}

}  // namespace
