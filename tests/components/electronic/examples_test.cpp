// The shipped example designs: each converts with the program (exit 0,
// a document valid against the project's grammar) and, run, does what it
// shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "../../core/solver/spice_network.h"
#include "../../export/xml_check.h"
#include "components/electronic/diodes.h"
#include "components/electronic/ctrl_block.h"
#include "components/electronic/electronic_conventions.h"
#include "components/electronic/generators.h"
#include "components/electronic/meters.h"
#include "components/electronic/handles.h"
#include "components/electronic/lamps.h"
#include "components/electronic/logic_gates.h"
#include "components/electronic/resistive.h"
#include "components/electronic/sources.h"
#include "components/electronic/timer_opamp.h"
#include "components/electronic/transistors.h"
#include "core/headless_run.h"
#include "core/terminal.h"
#include "electronic_fixture.h"
#include "support/electronic/junction_designs.h"

namespace {

namespace fs = std::filesystem;
using namespace electronic_test;

std::string Example(const char* name) { return std::string(VEXO_SOURCE_DIR) + "/examples/" + name; }

// The whole file; empty when it cannot be read.
std::vector<char> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ExamplesTest : public ElectronicTest {
protected:
    std::unique_ptr<CCircuit> Load(const char* name) {
        DesignLoadResult loaded = LoadDesignFile(Example(name));
        EXPECT_TRUE(loaded.error.empty()) << loaded.error;
        EXPECT_TRUE(loaded.warnings.empty());
        return std::move(loaded.design);
    }
};

TEST_F(ExamplesTest, EveryExampleConvertsToAValidDocument) {
    int converted = 0;
    for (const auto& entry : fs::directory_iterator(std::string(VEXO_SOURCE_DIR) + "/examples")) {
        if (entry.path().extension() != ".wzn") continue;
        SCOPED_TRACE(entry.path().filename().string());
        spicecheck::TempDir dir;
        ASSERT_TRUE(dir.Ok());
        // The program writes the document to standard output; the log holds
        // it with whatever went to standard error.
        const spicecheck::ProcessResult r =
            spicecheck::RunProcess({std::string(VEXO_BINARY_DIR) + "/vexo", entry.path().string()}, dir.Path());
        ASSERT_TRUE(r.started);
        // A control block and its contents have no element of their own:
        // the conversion says so in its exit code (0x10 and 0x20); mechanical
        // parts have no element either and are reported left out.
        const std::string file = entry.path().filename().string();
        const bool mechanical = file == "flywheel-coupling.wzn" || file == "mass-on-spring.wzn" || file == "carts.wzn" ||
                                file == "chain-and-gears.wzn" || file == "rack-and-pinion.wzn" ||
                                file == "motor-cog-train.wzn";
        // A design with a probe says so too (0x40).
        const bool probed = file == "rc-probe.wzn" || file == "divider-probe.wzn";
        // The loudspeaker has no element (0x20), and its own probe is the
        // design's sound probe (0x40).
        const bool loudspeaker = file == "loudspeaker-sine.wzn";
        const int expected = file == "block-potentiometer.wzn" ? 0x30
                             : mechanical                      ? 0x20
                             : probed                          ? 0x40
                             : loudspeaker                     ? 0x60
                                                               : 0;
        EXPECT_EQ(r.exitCode, expected) << r.output;
        EXPECT_EQ(xmlcheck::Validate(r.output), "");
        ++converted;
    }
    EXPECT_GE(converted, 5);
}

TEST_F(ExamplesTest, TheShippedExamplesAreWhatTheGeneratorWritesNow) {
    // An example left behind by a change of the save path or of a builder
    // would ship a design that this build no longer writes.
    spicecheck::TempDir dir;
    ASSERT_TRUE(dir.Ok());
    const spicecheck::ProcessResult r =
        spicecheck::RunProcess({std::string(VEXO_TOOLS_DIR) + "/examplegen", dir.Path().string()}, dir.Path());
    ASSERT_TRUE(r.started);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    int written = 0;
    for (const auto& entry : fs::directory_iterator(dir.Path())) {
        // Designs, and the movies that designs show.
        if (entry.path().extension() != ".wzn" && entry.path().extension() != ".swf") continue;
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        ++written;
        EXPECT_EQ(ReadBytes(entry.path()), ReadBytes(Example(name.c_str())))
            << "run examplegen " << VEXO_SOURCE_DIR << "/examples";
    }
    EXPECT_GT(written, 0);
    // And every shipped example comes from the generator.
    for (const auto& entry : fs::directory_iterator(std::string(VEXO_SOURCE_DIR) + "/examples")) {
        if (entry.path().extension() == ".wzn" || entry.path().extension() == ".swf") {
            EXPECT_TRUE(fs::exists(dir.Path() / entry.path().filename())) << entry.path().filename();
        }
    }
}

// No part of a shipped example lies above or left of its page, where the
// desktop's view would open the design cut off.
TEST_F(ExamplesTest, EveryExampleKeepsItsPartsOnThePage) {
    int checked = 0;
    for (const auto& entry : fs::directory_iterator(std::string(VEXO_SOURCE_DIR) + "/examples")) {
        if (entry.path().extension() != ".wzn") continue;
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        auto d = Load(name.c_str());
        ASSERT_NE(d, nullptr);
        const CRect page = d->GetExtent();
        const CRect content = d->GetContentRect(false);
        EXPECT_GE(content.left, page.left);
        EXPECT_GE(content.top, page.top);
        ++checked;
    }
    EXPECT_GT(checked, 10);
}

TEST_F(ExamplesTest, TheVoltageDividerSplitsNineVolts) {
    auto d = Load("voltage-divider.wzn");
    ASSERT_NE(d, nullptr);
    HeadlessRun run(*d);
    ASSERT_EQ(run.Run(1), 1);
    auto* lower = Find<CResistor>(*d);
    ASSERT_NE(lower, nullptr);
    // The resistor whose value is 4.7k carries the lower part of the split.
    if (LabelValue(ValueLabelOf(*lower)) != 4700.0) lower = Find<CResistor>(*d, 1);
    ASSERT_EQ(LabelValue(ValueLabelOf(*lower)), 4700.0);
    const double across = std::fabs(lower->GetTerminal(0)->Value() - lower->GetTerminal(1)->Value());
    EXPECT_NEAR(across, 9.0 * 4.7 / 14.7, 1e-9);
}

// A design opened for showing as it was saved in the middle of an edit
// (every shipped example is) shows its bar voltmeters from the first step,
// as after the edit had ended: the terminal that shows a net's bar has one as high as
// its voltage, the other end of a joined pair none.
TEST_F(ExamplesTest, AnOpenedExampleShowsItsBarVoltmetersFromTheFirstStep) {
    for (const char* name : {"voltage-divider.wzn", "red-led.wzn"}) {
        SCOPED_TRACE(name);
        auto d = Load(name);
        ASSERT_NE(d, nullptr);
        d->ShowIndicatorsAfterOpen();
        HeadlessRun run(*d);
        ASSERT_EQ(run.Run(1), 1);
        int bars = 0;
        for (CPart* p = d->GetGroup(kGroupComponents)->firstChild; p; p = p->next) {
            auto* c = dynamic_cast<CComponent*>(p);
            if (!c) continue;
            for (int i = 0; i < c->GetTerminalCount(); ++i) {
                CTerminal* t = c->GetTerminal(i);
                if (!t || t->kind != kWireElectrical || t->markerCode == kMarkerFixedPicture) continue;
                if (t->GetDisplayPartner() != t) {
                    EXPECT_EQ(t->markerCode, kMarkerNone);
                    continue;
                }
                const double volts = t->Value();
                EXPECT_GE(t->markerCode, kMarkerPositive);
                EXPECT_LE(t->markerCode, kMarkerNegativeBeyond);
                EXPECT_EQ(t->level, std::min(8, static_cast<int>(std::fabs(volts) + 0.505)));
                if (t->level > 0) ++bars;
            }
        }
        EXPECT_GT(bars, 0);
    }
}

TEST_F(ExamplesTest, ThePotentiometerSetsTheLoadVoltage) {
    auto d = Load("potentiometer-rail.wzn");
    ASSERT_NE(d, nullptr);
    HeadlessRun run(*d);
    ASSERT_EQ(run.Run(1), 1);
    auto* pot = Find<CPot>(*d);
    ASSERT_NE(pot, nullptr);
    // 5k over 5k in parallel with 1k, from 9 V.
    const double lowerPart = 1.0 / (1.0 / 5000.0 + 1.0 / 1000.0);
    EXPECT_NEAR(pot->GetTerminal(2)->Value(), 9.0 * lowerPart / (5000.0 + lowerPart), 1e-9);
}

TEST_F(ExamplesTest, TheFuseBlowsOnTheFirstStep) {
    auto d = Load("fuse-blows.wzn");
    ASSERT_NE(d, nullptr);
    auto* fuse = Find<CFuse>(*d);
    ASSERT_NE(fuse, nullptr);
    EXPECT_FALSE(fuse->IsDestroyed());
    auto* load = Find<CResistor>(*d);
    ASSERT_NE(load, nullptr);
    HeadlessRun run(*d);
    run.Run(1);
    EXPECT_TRUE(fuse->IsDestroyed());
    // Once blown it stays out of the network: the later steps leave the
    // load without voltage or current.
    for (int step = 2; step <= 3; ++step) {
        SCOPED_TRACE(step);
        ASSERT_EQ(run.Run(1), 1);
        EXPECT_TRUE(fuse->IsDestroyed());
        EXPECT_EQ(load->GetTerminal(0)->Value() - load->GetTerminal(1)->Value(), 0.0);
        EXPECT_EQ(load->GetTerminal(0)->Current(), 0.0);
        EXPECT_EQ(load->GetTerminal(1)->Current(), 0.0);
    }
}

TEST_F(ExamplesTest, TheSquareWaveSoundsTheBuzzerForHalfOfEachSecond) {
    auto d = Load("buzzer-square-wave.wzn");
    ASSERT_NE(d, nullptr);
    auto* ammeter = Find<CAmmeter>(*d);
    auto* voltmeter = Find<CVoltmeter>(*d);
    auto* buzzer = Find<CBuzzer>(*d);
    auto* generator = Find<CVPulse>(*d);
    ASSERT_TRUE(ammeter && voltmeter && buzzer && generator);
    EXPECT_EQ(generator->signalType, CVPulse::kSquare);
    EXPECT_EQ(d->sampleRate, 20.0);
    HeadlessRun run(*d);
    int sounding = 0, silent = 0, switches = 0;
    bool last = false;
    for (int step = 0; step < 80; ++step) {
        ASSERT_EQ(run.Run(1), 1);
        const double amps = std::fabs(ammeter->GetTerminal(0)->Current());
        const double volts = voltmeter->GetTerminal(0)->Value() - voltmeter->GetTerminal(1)->Value();
        const bool on = buzzer->displayState == 1;
        // The ammeter carries the buzzer's current; the voltmeter reads it.
        EXPECT_NEAR(amps, std::fabs(volts) * CBuzzer::kConductance, 1e-9);
        EXPECT_TRUE(std::fabs(volts) < 1e-9 || std::fabs(volts - 5.0) < 1e-9) << volts;
        EXPECT_EQ(on, volts > 3.0);
        if (step > 0 && on != last) ++switches;
        last = on;
        (on ? sounding : silent) += 1;
    }
    // Ten steps on and ten off in each second of 20 steps.
    EXPECT_EQ(sounding, 40);
    EXPECT_EQ(silent, 40);
    EXPECT_GE(switches, 7);
}

// 9 V across 470 ohms and the LED's 1.9 V: about 15 mA, full brightness.
TEST_F(ExamplesTest, TheRedLedCarriesTheCurrentItsResistorSets) {
    auto d = Load("red-led.wzn");
    ASSERT_NE(d, nullptr);
    HeadlessRun run(*d);
    ASSERT_EQ(run.Run(3), 3);
    auto* led = Find<CLED>(*d);
    ASSERT_NE(led, nullptr);
    const double i = led->GetTerminal(0)->Current();
    EXPECT_NEAR(i, 0.015, 0.001);
    const double drop = led->GetTerminal(0)->Value() - led->GetTerminal(1)->Value();
    EXPECT_NEAR(i, (9.0 - drop) / kLedExampleOhms, 1e-6);
    EXPECT_EQ(led->displayState, 10);
    EXPECT_FALSE(led->IsDestroyed());
}

TEST_F(ExamplesTest, TheTransistorSwitchLightsItsLedOnlyWithTheWiperUp) {
    auto d = Load("transistor-switch.wzn");
    ASSERT_NE(d, nullptr);
    auto* led = Find<CLED>(*d);
    auto* q = Find<CNPN>(*d);
    auto* pot = Find<CPot>(*d);
    ASSERT_NE(led, nullptr);
    ASSERT_NE(q, nullptr);
    ASSERT_NE(pot, nullptr);
    HeadlessRun run(*d);
    ASSERT_EQ(run.Run(3), 3);
    // The wiper half way: the transistor saturates and the LED is bright.
    EXPECT_LT(q->GetTerminal(0)->Value() - q->GetTerminal(2)->Value(), 0.2);
    EXPECT_NEAR(led->GetTerminal(0)->Current(), 0.015, 0.001);
    EXPECT_EQ(led->displayState, 10);
    // The wiper at the earthed end: no base current, the LED goes dark.
    auto* slider = dynamic_cast<CSlider*>(pot->GetSliderChild());
    ASSERT_NE(slider, nullptr);
    for (int position : {3, 23}) {
        slider->SetPosition(d.get(), position);
        ASSERT_EQ(run.Run(3), 3);
        if (pot->GetTerminal(2)->Value() < 0.5) break;
    }
    ASSERT_LT(pot->GetTerminal(2)->Value(), 0.5);
    EXPECT_LT(std::fabs(led->GetTerminal(0)->Current()), 1e-6);
    EXPECT_EQ(led->displayState, 0);
}

TEST_F(ExamplesTest, TheBlockedPotentiometerDrivesTheLoadOutsideItsBlock) {
    auto d = Load("block-potentiometer.wzn");
    ASSERT_NE(d, nullptr);
    auto* block = Find<CCtrlBlock>(*d);
    auto* pot = Find<CPot>(*d);
    ASSERT_NE(block, nullptr);
    ASSERT_NE(pot, nullptr);
    EXPECT_EQ(pot->GetControlBlock(), block);
    // The potentiometer's slider is on the block's panel, linked to its own.
    ASSERT_EQ(block->PanelCopies().size(), 1u);
    CPart* copy = block->PanelCopies().front();
    EXPECT_EQ(copy->GetFirstLink(false), pot->GetSliderChild());
    HeadlessRun run(*d);
    ASSERT_EQ(run.Run(1), 1);
    // As beside the sheet: 5k over 5k in parallel with the 1k load, from 9 V,
    // reaching the load through the block's output rail and terminal.
    const double lowerPart = 1.0 / (1.0 / 5000.0 + 1.0 / 1000.0);
    const double expected = 9.0 * lowerPart / (5000.0 + lowerPart);
    EXPECT_NEAR(pot->GetTerminal(2)->Value(), expected, 1e-9);
    auto* load = Find<CResistor>(*d);
    ASSERT_NE(load, nullptr);
    EXPECT_NEAR(std::max(load->GetTerminal(0)->Value(), load->GetTerminal(1)->Value()), expected, 1e-9);
}

TEST_F(ExamplesTest, TheClockCountsOnTheIndicatorsOneCountPerFiveSteps) {
    // vexo-bench run for growing step counts: after s steps the indicators
    // (a to d from the top) show (s - 2) / 5 modulo 16, the count the
    // clock's falling edges made one step earlier.
    auto d = Load("clock-counter.wzn");
    ASSERT_NE(d, nullptr);
    std::vector<CLogicOut*> shown;
    CPartIterator it(d.get());
    while (CPart* p = it.Next())
        if (auto* o = dynamic_cast<CLogicOut*>(p)) shown.push_back(o);
    ASSERT_EQ(shown.size(), 4u);
    std::sort(shown.begin(), shown.end(), [](CLogicOut* a, CLogicOut* b) { return a->bounds.top < b->bounds.top; });
    for (int steps : {1, 6, 7, 12, 40, 77, 81, 83}) {
        SCOPED_TRACE(steps);
        spicecheck::TempDir dir;
        ASSERT_TRUE(dir.Ok());
        const spicecheck::ProcessResult r = spicecheck::RunProcess(
            {std::string(VEXO_TOOLS_DIR) + "/vexo-bench", Example("clock-counter.wzn"), "--steps",
             std::to_string(steps)},
            dir.Path());
        ASSERT_TRUE(r.started);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        int count = 0;
        for (const BenchTerminalLine& line : ParseBenchOutput(r.output))
            for (size_t bit = 0; bit < shown.size(); ++bit)
                if (line.key == TerminalKey{"CLogicOut", shown[bit]->componentNumber, 0} && line.value > 2.5)
                    count |= 1 << bit;
        EXPECT_EQ(count, (std::max(steps - 2, 0) / 5) % 16);
    }
}

// 10k, 68k and 10 uF on 9 V: the lamp lights for ln 2 x 78k x 10 uF and
// stays dark for ln 2 x 68k x 10 uF, each edge one step late.
TEST_F(ExamplesTest, TheAstableFlashesItsLampAboutOnceASecond) {
    auto d = Load("astable-lamp.wzn");
    ASSERT_NE(d, nullptr);
    auto* lamp = Find<CBulb>(*d);
    auto* timer = Find<C555>(*d);
    ASSERT_TRUE(lamp && timer);
    const double rate = d->sampleRate;
    ASSERT_EQ(rate, 100.0);
    HeadlessRun run(*d);
    std::vector<int> rising, falling;
    bool last = false;
    for (int step = 1; step <= 500; ++step) {
        // The step drives the lamp from the state the last step left.
        const bool high = timer->outputHigh != 0;
        ASSERT_EQ(run.Run(1), 1);
        const double amps = lamp->GetTerminal(0)->Current();
        // Either the output drives the lamp (8 V, 80 mA) or nothing flows.
        EXPECT_TRUE(std::fabs(amps) < 1e-6 || std::fabs(amps - 0.08) < 1e-3) << amps;
        const bool on = amps > 0.04;
        EXPECT_EQ(on, high);
        if (on && !last) rising.push_back(step);
        if (!on && last) falling.push_back(step);
        last = on;
    }
    ASSERT_GE(rising.size(), 4u);
    ASSERT_GE(falling.size(), 4u);
    const double high = std::log(2.0) * 78000.0 * 10e-6 + 1.0 / rate;
    const double low = std::log(2.0) * 68000.0 * 10e-6 + 1.0 / rate;
    // From the second cycle on (the first charges from empty).
    for (size_t i = 2; i < rising.size(); ++i)
        EXPECT_NEAR((rising[i] - rising[i - 1]) / rate, high + low, 0.02 * (high + low) + 1.0 / rate);
    for (size_t i = 1; i < falling.size(); ++i) {
        const auto on = std::upper_bound(rising.begin(), rising.end(), falling[i]);
        if (on == rising.end()) break;
        EXPECT_NEAR((*on - falling[i]) / rate, low, 0.02 * low + 1.0 / rate);
    }
    EXPECT_FALSE(lamp->IsDestroyed());
}

}  // namespace
