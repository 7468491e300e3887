// The loudspeaker: a resistor that records the voltage across it into its
// sample, pauses the design when the sample is full, plays through the
// sound output and keeps its stored form.
#include "components/electronic/loudspeaker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "electronic_fixture.h"
#include "instruments/probe.h"
#include "instruments/sound_output.h"
#include "instruments/sound_system.h"
#include "platform/string_table.h"
#include "support/core/fake_audio_backend.h"
#include "text/value_label.h"

namespace {

using namespace electronic_test;

class OutputScope {
public:
    explicit OutputScope(SoundOutput* output) : previous_(SetSoundOutput(output)) {}
    ~OutputScope() { SetSoundOutput(previous_); }

private:
    SoundOutput* previous_;
};

class LoudSpeakerTest : public ElectronicTest {
protected:
    CLoudSpeaker* AddSpeaker() {
        auto* s = Add(new CLoudSpeaker);
        s->CreateDefaultChildren();
        return s;
    }
    // One accepted step with the voltage across the part.
    static void Step(CLoudSpeaker& s, double volts) {
        s.GetTerminal(0)->SetValue(volts);
        s.GetTerminal(1)->SetValue(0.0);
        s.AfterSolve();
    }
    int Shown(int id) const {
        return static_cast<int>(std::count(ui.messages.begin(), ui.messages.end(), LoadStringResource(id)));
    }
};

TEST_F(LoudSpeakerTest, ItIsAnEightOhmResistorThatTheDesignKnowsAsItsSoundProbe) {
    CLoudSpeaker* s = AddSpeaker();
    ASSERT_EQ(s->GetTerminalCount(), 2);
    EXPECT_DOUBLE_EQ(s->Resistance(), 8.0);
    EXPECT_DOUBLE_EQ(s->maxP, 40.0);
    ASSERT_NE(design->FindProbeByColour(4), nullptr);
    EXPECT_EQ(design->FindProbeByColour(4), s->Probe());
    EXPECT_EQ(s->Probe()->Number(), 4);
    EXPECT_EQ(s->Probe()->soundSample, &s->Sample());
    double rate = 0;
    design->soundSampleRate = 22050;
    EXPECT_EQ(s->GetRequiredSampleRate(rate), 4);
    EXPECT_EQ(rate, 22050.0);

    // A resistance of 0 from a damaged file stamps a short, no division.
    SetLabelValue(*s, 0.0, kPrefixNone);
    StampRig rig(*s, {1, 0});
    RigTerminal source;
    source.node = 1;
    ASSERT_TRUE(rig.Solve([&](CMatrix& m) { m.AddIdealSource(0.0, &source, nullptr); }));
    EXPECT_GE(rig.links, 2u);
    EXPECT_TRUE(std::isfinite(rig.I(0)));

    // Its probe goes with it.
    ASSERT_TRUE(design->RemoveBySearch(s));
    delete s;
    EXPECT_EQ(design->FindProbeByColour(4), nullptr);
}

TEST_F(LoudSpeakerTest, RecordingFillsTheSampleThenPausesTheDesignOnce) {
    CLoudSpeaker* s = AddSpeaker();
    design->soundSampleLength = 5;
    design->autoPlayLength = 0;
    // Not recording: nothing is kept.
    Step(*s, 1.0);
    EXPECT_EQ(s->Sample().Count(), 0);
    EXPECT_TRUE(s->HasRecordedSound());

    design->soundRecording = 1;
    for (int k = 0; k < 4; ++k) Step(*s, 1.0);
    EXPECT_EQ(s->Sample().Count(), 4);
    uint8_t block[2];
    ASSERT_TRUE(s->Sample().ReadSample(0, block));
    EXPECT_EQ(block[0] | (block[1] << 8), 3276) << "1 V of 10 V full scale";
    EXPECT_EQ(design->IsPaused(), 0);
    EXPECT_EQ(Shown(kIdsRecordingFinished), 0);

    Step(*s, -1.0);
    EXPECT_EQ(s->Sample().Count(), 5);
    EXPECT_NEAR(s->Sample().GetValue(4), -1.0, 1e-3);
    EXPECT_EQ(design->IsPaused(), 1);
    EXPECT_EQ(Shown(kIdsRecordingFinished), 1);
    // More steps while full: no more samples and no second message.
    Step(*s, 1.0);
    Step(*s, 1.0);
    EXPECT_EQ(s->Sample().Count(), 5);
    EXPECT_EQ(Shown(kIdsRecordingFinished), 1);

    // What the sound commands read of the probe.
    SoundProbeState* state = AsSoundProbe(design->soundProbe);
    ASSERT_NE(state, nullptr);
    EXPECT_TRUE(state->HasSample());
    EXPECT_TRUE(state->IsSampleReady());
    EXPECT_EQ(state->SampleCount(), 5);
    EXPECT_EQ(state->SelectionStart(), kNoSoundSelection);
    EXPECT_NEAR(s->Probe()->GetSample(1, 1), 1.0, 1e-3);

    // Recording off: a full sample starts again.
    design->soundRecording = 0;
    Step(*s, 1.0);
    EXPECT_EQ(s->Sample().Count(), 0);
    design->soundRecording = 1;
    Step(*s, 2.0);
    EXPECT_EQ(s->Sample().Count(), 1);
    // "Record sound" starts a new time base, which empties the sample; the
    // record command must stay offered.
    design->SetSoundRecording(0);
    design->SetSoundRecording(1);
    EXPECT_EQ(s->Sample().Count(), 0);
    EXPECT_TRUE(state->IsSampleReady());
}

// The first recorded step asks the scope for the sound curve, once. A
// scope that starts its recording then resets the design's time base,
// which empties the sample: recording goes on with the next step, and an
// emptied sample is never taken for a full one.
TEST_F(LoudSpeakerTest, TheFirstRecordedStepStartsTheScopesSoundCurve) {
    static int calls = 0;
    static bool resets = false;
    SoundScopeHooks& hooks = GetSoundScopeHooks();
    const SoundScopeHooks kept = hooks;
    hooks.startSoundCurve = [](CCircuit& d) {
        ++calls;
        // Only a scope not recording yet starts, with a new time base.
        if (resets && calls == 1) d.ResetTimeBase(true);
    };
    const struct {
        const char* what;
        bool resets;
        int calls, kept;
    } cases[] = {
        {"the scope records already", false, 1, 4},
        {"the scope starts recording", true, 2, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CLoudSpeaker* s = AddSpeaker();
        design->soundSampleLength = 100;
        design->autoPlayLength = 0;
        design->soundRecording = 1;
        calls = 0;
        resets = c.resets;
        for (int k = 0; k < 4; ++k) Step(*s, 1.0);
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(s->Sample().Count(), c.kept);
        EXPECT_EQ(design->IsPaused(), 0);
        EXPECT_EQ(Shown(kIdsRecordingFinished), 0);
        ASSERT_TRUE(design->RemoveBySearch(s));
        delete s;
    }
    hooks = kept;
}

TEST_F(LoudSpeakerTest, NoRoomShowsTheMemoryMessageOnceAndRecordsNothing) {
    CLoudSpeaker* s = AddSpeaker();
    design->soundSampleLength = CSoundSample::kMaxSamples + 1;
    design->soundRecording = 1;
    for (int k = 0; k < 3; ++k) Step(*s, 1.0);
    EXPECT_EQ(s->Sample().Count(), 0);
    EXPECT_EQ(Shown(kIdsSoundSampleMemory), 1);
    SoundProbeState* state = AsSoundProbe(design->soundProbe);
    EXPECT_FALSE(state->IsSampleReady());
    // A new length makes room (event 4).
    design->soundSampleLength = 10;
    s->OnSoundEvent(4);
    Step(*s, 1.0);
    EXPECT_EQ(s->Sample().Count(), 1);
}

TEST_F(LoudSpeakerTest, PlaysTheSelectionTheWholeSampleAndAutoPlaySections) {
    FakeAudioBackend device;
    CSoundSystem sound(device);
    OutputScope output(&sound);
    CLoudSpeaker* s = AddSpeaker();
    design->soundSampleLength = 1000;
    design->soundRecording = 1;
    design->autoPlaySound = 1;
    design->autoPlayLength = 200;
    for (int k = 0; k < 450; ++k) Step(*s, 3.0 * std::sin(2 * M_PI * k / 25));
    // Two auto-plays: samples 0-199 and 200-399, the second breaking the
    // first's loop.
    ASSERT_EQ(device.queued.size(), 2u);
    EXPECT_EQ(device.Looping(), 1);
    EXPECT_LE(device.queued[1].data.size(), 200u * 2);
    EXPECT_GE(s->Probe()->selectionStart, 200);

    // The user's selection plays as it stands.
    s->Probe()->selectionStart = 10;
    s->Probe()->selectionEnd = 59;
    s->OnSoundEvent(0);
    ASSERT_EQ(device.queued.size(), 3u);
    EXPECT_EQ(device.queued[2].data.size(), 50u * 2);
    // While it plays, auto-play only moves its mark.
    for (int k = 0; k < 300; ++k) Step(*s, 1.0);
    EXPECT_EQ(device.queued.size(), 3u);
    // Stopped, then the whole sample.
    s->StopSound();
    EXPECT_TRUE(device.queued.empty());
    s->OnSoundEvent(1);
    ASSERT_EQ(device.queued.size(), 1u);
    EXPECT_EQ(device.queued[0].data.size(), size_t(s->Sample().Count()) * 2);
    // Muted: nothing more is queued.
    design->ToggleFlags(kMuteSound);
    s->OnSoundEvent(1);
    EXPECT_EQ(device.queued.size(), 1u);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(LoudSpeakerTest, TheStoredFormKeepsTheSettingAndTheProbe) {
    CLoudSpeaker* s = AddSpeaker();
    SetLabelValue(*s, 16.0, kPrefixNone);
    s->setting.SetValue(2.5);
    auto loaded = RoundTrip(*design);
    ASSERT_TRUE(loaded);
    auto* back = Find<CLoudSpeaker>(*loaded);
    ASSERT_NE(back, nullptr);
    EXPECT_DOUBLE_EQ(back->setting.GetValue(), 2.5);
    EXPECT_DOUBLE_EQ(back->Resistance(), 16.0);
    EXPECT_EQ(back->GetTerminalCount(), 2);
    EXPECT_EQ(loaded->FindProbeByColour(4), back->Probe());
    EXPECT_EQ(back->bounds, s->bounds);
}

}  // namespace
