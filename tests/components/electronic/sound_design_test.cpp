// The design of the real-time sound benchmark, loaded from its stored form
// as the benchmark loads it: it must be a working tone, or the benchmark
// measures a silent circuit.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "components/electronic/resistive.h"
#include "components/electronic/timer_opamp.h"
#include "core/circuit.h"
#include "core/class_links.h"
#include "core/design_file.h"
#include "core/headless_run.h"
#include "core/terminal.h"
#include "support/electronic/sound_designs.h"

namespace {

TEST(AudioOscillator, TheToneReachesTheLoudspeakerLoad) {
    LinkElectronicClasses();
    auto made = BuildAudioOscillator();
    const std::vector<uint8_t> bytes = SaveDesignToBytes(*made);
    DesignLoadResult loaded = LoadDesignFromBytes(bytes.data(), bytes.size());
    ASSERT_TRUE(loaded.design) << loaded.error;
    CCircuit& design = *loaded.design;
    EXPECT_EQ(design.sampleRate, kAudioRate);
    // The timer, and the load: the resistor placed last.
    C555* timer = nullptr;
    CResistor* speaker = nullptr;
    for (CPart* p = design.GroupFirst(kGroupComponents); p; p = p->next) {
        if (auto* t = dynamic_cast<C555*>(p)) timer = t;
        if (auto* r = dynamic_cast<CResistor*>(p); r && (!speaker || r->componentNumber > speaker->componentNumber))
            speaker = r;
    }
    ASSERT_TRUE(timer && speaker);

    HeadlessRun run(design);
    // The astable's period with the timer's one-step delay at each edge
    // (1k, 6.8k, 100 nF).
    const double period = std::log(2.0) * (1e3 + 2 * 6.8e3) * 100e-9 + 2.0 / kAudioRate;
    std::vector<int> rising;
    int last = timer->outputHigh;
    double highest = 0.0, lowest = 0.0;
    const int steps = static_cast<int>(kAudioRate / 20);  // 50 ms
    for (int k = 1; k <= steps; ++k) {
        ASSERT_EQ(run.Run(1), 1);
        if (timer->outputHigh && !last) rising.push_back(k);
        last = timer->outputHigh;
        // Past the coupling capacitor's first charge.
        if (k > steps / 2) {
            const double amps = speaker->GetTerminal(0)->Current();
            highest = std::max(highest, amps);
            lowest = std::min(lowest, amps);
        }
    }
    ASSERT_GE(rising.size(), 10u);
    for (size_t i = 2; i < rising.size(); ++i)
        EXPECT_NEAR((rising[i] - rising[i - 1]) / kAudioRate, period, 0.02 * period + 1.0 / kAudioRate);
    // The load carries the tone both ways (about 20 mA at its peaks).
    EXPECT_GT(highest, 10e-3);
    EXPECT_LT(lowest, -10e-3);
}

}  // namespace
