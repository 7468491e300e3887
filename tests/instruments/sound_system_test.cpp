// The sound player on the fake device: queueing and breaking loops, the
// muted design, the buzzer's fall-backs, the device and rate messages.
#include "instruments/sound_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/circuit.h"
#include "core/context.h"
#include "instruments/probe.h"
#include "platform/services.h"
#include "platform/string_table.h"
#include "support/core/fake_audio_backend.h"
#include "support/core/step_hosts.h"

namespace {

// Each test builds its own CSoundSystem on a fake audio device and reads the result from three
// places: the system's answers, the device's recorded calls and buffers, and the messages and
// beeps kept by the scripted UI. The sample prepared here is the usual thing to play.
class SoundSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The context is reset before the design is made, and TearDown destroys the design before
        // it resets the context again, so no test sees the state of another.
        ResetCoreContext();
        design = std::make_unique<CCircuit>();
        design->InitDefaults();
        sample.SetDesign(design.get());
        // The sine repeats every 25 values, so the 1000 values hold 40 whole periods. As 16-bit
        // mono one period is 50 bytes, which the loop test relies on.
        for (int i = 0; i < 1000; ++i) sample.AppendValue(4.0 * std::sin(i * 2 * M_PI / 25));
    }
    void TearDown() override {
        design.reset();
        ResetCoreContext();
    }
    int Count(int id) const {
        // Messages are matched by their whole text, so the count is of times that exact string
        // resource was shown.
        return static_cast<int>(std::count(ui.messages.begin(), ui.messages.end(), LoadStringResource(id)));
    }

    ScriptedUiService ui;
    ManualClock clock;
    FakeStepHost host;
    // The scope takes the addresses of the three services, so it is declared after them; members
    // are destroyed in reverse order, and it goes first.
    ServiceScope scope{&ui, &clock, &host};
    std::unique_ptr<CCircuit> design;
    FakeAudioBackend device;
    CSoundSample sample;
};

TEST_F(SoundSystemTest, TwoPlaysQueueTheSecondAndBreakTheFirstLoop) {
    CSoundSystem sound(device);
    CProbe probe(4, nullptr);
    sample.probe = &probe;
    // Through the silent default output nothing reaches the device.
    EXPECT_TRUE(sample.PlaySection(0, 0, false));
    EXPECT_TRUE(device.calls.empty());

    ASSERT_TRUE(sound.Play(sample));
    EXPECT_EQ(sound.QueuedCount(), 1);
    EXPECT_TRUE(sound.IsPlaying());
    ASSERT_EQ(device.queued.size(), 1u);
    EXPECT_TRUE(device.queued[0].loop);
    // The played section is the loop found in the sample: whole periods.
    EXPECT_EQ(device.queued[0].data.size() % (25 * 2), 0u);
    EXPECT_EQ(device.format, PcmFormat::Mono16(11025));
    // It shows as the loudspeaker's selection.
    EXPECT_NE(probe.selectionStart, CProbe::kNoSelection);
    // The selection includes both its ends, hence the + 1; each sample takes two bytes in the
    // buffer.
    EXPECT_EQ(size_t(probe.selectionEnd - probe.selectionStart + 1) * 2, device.queued[0].data.size());

    // Now the given section is played instead of the loop found in the sample: 50 samples from 100
    // are 100 bytes, shown as the selection 100 to 149.
    sample.playSelection = 1;
    sample.sectionStart = 100;
    sample.sectionLength = 50;
    ASSERT_TRUE(sound.Play(sample));
    ASSERT_EQ(device.queued.size(), 2u);
    EXPECT_EQ(device.queued[1].data.size(), 100u);
    EXPECT_FALSE(device.queued[0].looping) << "the first one's loop is broken";
    EXPECT_TRUE(device.queued[1].looping);
    // The device has been handed two buffers by now, but the count stays 1: it is not a total of
    // the buffers handed over.
    EXPECT_EQ(sound.QueuedCount(), 1);
    EXPECT_EQ(probe.selectionStart, 100);
    EXPECT_EQ(probe.selectionEnd, 149);
    EXPECT_EQ(std::count(device.calls.begin(), device.calls.end(), "reset"), 1) << "only before the first buffer";

    // The first buffer comes back; the device stays open.
    device.DeliverDone();
    EXPECT_TRUE(device.IsOpen());
    // Stopping with close: dropped, and closed when the buffers are back.
    EXPECT_TRUE(sound.Stop(true, true));
    EXPECT_EQ(sound.QueuedCount(), 0);
    EXPECT_FALSE(sound.IsPlaying());
    EXPECT_TRUE(device.IsOpen());
    device.DeliverDone();
    EXPECT_FALSE(device.IsOpen());
    EXPECT_FALSE(sound.Stop(true, true)) << "no device";
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(SoundSystemTest, AMutedDesignAnswersOneAndQueuesNothing) {
    CSoundSystem sound(device);
    design->ToggleFlags(kMuteSound);
    // Muted counts as success for the caller; that nothing sounded shows only in the device and
    // the queue.
    EXPECT_TRUE(sound.Play(sample));
    EXPECT_TRUE(device.calls.empty());
    EXPECT_EQ(sound.QueuedCount(), 0);
}

TEST_F(SoundSystemTest, TooFewSamplesPlayNothing) {
    CSoundSystem sound(device);
    CSoundSample one;
    one.AppendValue(1.0);
    // One value is refused with false but without a message, unlike a failing device, which is
    // reported to the user.
    EXPECT_FALSE(sound.Play(one));
    EXPECT_TRUE(device.queued.empty());
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(SoundSystemTest, TheDeviceFailureShowsOnce) {
    struct Case {
        const char* name;
        bool failOpen, failQueue, noRate;
    } cases[] = {{"open fails", true, false, false},
                 {"queue fails", false, true, false},
                 {"the rate does not play", false, false, true}};
    // The failure turns the device off for that CSoundSystem, so each case needs a fresh pair. The
    // UI is shared by the cases and has its messages cleared instead.
    for (const Case& c : cases) {
        ui.messages.clear();
        FakeAudioBackend d;
        d.failOpen = c.failOpen;
        d.failQueue = c.failQueue;
        if (c.noRate) d.rates.clear();
        CSoundSystem sound(d);
        EXPECT_FALSE(sound.Play(sample)) << c.name;
        // The second play still answers false, but it must not repeat the message.
        EXPECT_FALSE(sound.Play(sample)) << c.name;
        EXPECT_EQ(Count(kIdsSoundDeviceFailed), 1) << c.name;
        EXPECT_EQ(ui.messages.size(), 1u) << c.name;
        EXPECT_FALSE(sound.UsesDevice());
        EXPECT_EQ(sound.QueuedCount(), 0);
    }
}

TEST_F(SoundSystemTest, TheNullDeviceBeepsTheBuzzerAndFailsThePlayOnce) {
    NullAudioBackend null;
    CSoundSystem sound(null);
    sound.SetBuzzerSound(true);
    // The buzzer never counts as buzzing here, so a second switch-on is not taken as a repeat and
    // beeps again.
    sound.SetBuzzerSound(true);
    EXPECT_EQ(ui.beeps, 2);
    EXPECT_FALSE(sound.IsBuzzing());
    EXPECT_FALSE(sound.Play(sample));
    EXPECT_FALSE(sound.Play(sample));
    EXPECT_EQ(Count(kIdsSoundDeviceFailed), 1);
}

TEST_F(SoundSystemTest, NoElevenKilohertzMakesTheBuzzerBeep) {
    // The buzzer needs 11025 Hz. A device offering just 22050 is not even opened for it, and one
    // beep stands in.
    device.rates = {22050};
    CSoundSystem sound(device);
    sound.SetBuzzerSound(true);
    EXPECT_EQ(ui.beeps, 1);
    EXPECT_TRUE(device.calls.empty());
    // Off and on: the device is asked again, and now it can.
    sound.SetBuzzerSound(false);
    device.rates = {11025};
    sound.SetBuzzerSound(true);
    EXPECT_EQ(ui.beeps, 1);
    EXPECT_TRUE(sound.IsBuzzing());
}

TEST_F(SoundSystemTest, TheBuzzerLoopsItsWholeSoundAndSilencesPlays) {
    CSoundSystem sound(device);
    sound.SetBuzzerSound(true);
    ASSERT_TRUE(sound.IsBuzzing());
    ASSERT_EQ(device.queued.size(), 1u);
    // The buzzer's sound is 2200 samples of two bytes, 4400 bytes or about 0.2 seconds at 11025
    // Hz.
    EXPECT_EQ(device.queued[0].data.size(), 2200u * 2);
    EXPECT_TRUE(device.queued[0].looping);
    EXPECT_FALSE(sound.IsPlaying()) << "the buzzer is not a played sample";
    // On again while buzzing: nothing more.
    sound.SetBuzzerSound(true);
    EXPECT_EQ(device.queued.size(), 1u);
    // A play while the buzzer sounds does nothing.
    EXPECT_TRUE(sound.Play(sample));
    EXPECT_EQ(device.queued.size(), 1u);
    sound.SetBuzzerSound(false);
    EXPECT_FALSE(sound.IsBuzzing());
    EXPECT_EQ(sound.QueuedCount(), 0);
    device.DeliverDone();
    EXPECT_FALSE(device.IsOpen()) << "closed once the buzz came back";
    EXPECT_EQ(ui.beeps, 0);
}

TEST_F(SoundSystemTest, ABuzzerThatCannotOpenAsksRetryOrCancel) {
    struct Case {
        MessageAnswer answer;
        bool usesDevice;
        int beepsAfter;
    } cases[] = {{MessageAnswer::Retry, true, 0}, {MessageAnswer::Cancel, false, 1}};
    for (const Case& c : cases) {
        ui.messages.clear();
        ui.beeps = 0;
        FakeAudioBackend d;
        d.failOpen = true;
        CSoundSystem sound(d);
        // The answers are used in the order of the messages: Ok for the failure notice, then the
        // case's answer to the retry question.
        ui.answers = {MessageAnswer::Ok, c.answer};
        sound.SetBuzzerSound(true);
        EXPECT_FALSE(sound.IsBuzzing());
        ASSERT_EQ(ui.messages.size(), 2u);
        EXPECT_EQ(ui.messages[0], LoadStringResource(kIdsSoundDeviceFailed));
        EXPECT_EQ(ui.messages[1], LoadStringResource(kIdsSoundBuzzerRetry));
        EXPECT_EQ(sound.UsesDevice(), c.usesDevice);
        // The next buzz: Retry tries the device again, Cancel beeps.
        sound.SetBuzzerSound(false);
        // The device works again in both cases, so what differs afterwards comes from the answer
        // alone: after Cancel the buzzer beeps although the device could open.
        d.failOpen = false;
        sound.SetBuzzerSound(true);
        EXPECT_EQ(sound.IsBuzzing(), c.usesDevice);
        EXPECT_EQ(ui.beeps, c.beepsAfter);
    }
}

// A message appears when the answer differs from the last one, starting from playable: 22050 is
// silent, 16000 reports unplayable, 11025 reports playable, and 11025 again is silent.
TEST_F(SoundSystemTest, CheckSampleRateTellsWhenTheAnswerChanges) {
    device.rates = {11025, 22050};
    CSoundSystem sound(device);
    sound.CheckSampleRate(22050);
    EXPECT_TRUE(ui.messages.empty());
    // Any rate is asked of the device, not only the three of the page.
    sound.CheckSampleRate(16000);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0], LoadStringResource(kIdsSoundRateUnplayable));
    EXPECT_FALSE(sound.UsesDevice());
    // The sample's own rate, 11025, is one the device offers; the play fails because the check of
    // 16000 switched sound off. It adds no message, as the count of two below shows.
    EXPECT_FALSE(sound.Play(sample)) << "sound is off";
    sound.CheckSampleRate(11025);
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[1], LoadStringResource(kIdsSoundRatePlayable));
    EXPECT_TRUE(sound.UsesDevice());
    sound.CheckSampleRate(11025);
    EXPECT_EQ(ui.messages.size(), 2u);
    EXPECT_TRUE(sound.IsWaveFormatSupported(22050));
    EXPECT_FALSE(sound.IsWaveFormatSupported(44100));
    EXPECT_FALSE(sound.IsWaveFormatSupported(0));
}

TEST_F(SoundSystemTest, AnotherFormatOpensTheDeviceAgain) {
    CSoundSystem sound(device);
    ASSERT_TRUE(sound.Play(sample));
    // This sample has no design, and it plays all the same.
    CSoundSample fast;
    fast.SetRate(22050);
    for (int i = 0; i < 500; ++i) fast.AppendValue(std::sin(i * 0.5));
    ASSERT_TRUE(sound.Play(fast));
    EXPECT_EQ(device.format.rate, 22050u);
    // The device is open at 11025 from the first play, so the 22050 sample makes it close once
    // before it opens at the new rate.
    EXPECT_EQ(std::count(device.calls.begin(), device.calls.end(), "close"), 1);
}

}  // namespace
