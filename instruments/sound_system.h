// The program's one sound player: it owns the sound device (through an
// AudioBackend), plays a section of a sound sample as a looping buffer,
// and sounds the buzzer. The desktop installs it as the sound output; a
// finished buffer comes back on the user-interface thread (OnWaveDone).
#pragma once

#include <memory>

#include "instruments/sound_output.h"
#include "instruments/sound_sample.h"
#include "platform/audio_backend.h"

// String-table ids of the player's messages.
enum SoundSystemStrings : int {
    kIdsSoundLockFailed = 36512,
    kIdsSoundDeviceFailed = 36514,
    kIdsSoundRateUnplayable = 36550,
    kIdsSoundRatePlayable = 36551,
    kIdsSoundBuzzerRetry = 36619,
};

class CSoundSystem : public SoundOutput {
public:
    // The backend is not owned; its finished buffers come to OnWaveDone.
    explicit CSoundSystem(AudioBackend& backend);
    ~CSoundSystem() override;
    CSoundSystem(const CSoundSystem&) = delete;
    CSoundSystem& operator=(const CSoundSystem&) = delete;

    // Plays the sample's section (its selection when it plays one, else
    // the loop found in it) looped. True on success, and when the design
    // is muted or the buzzer sounds (nothing queued then).
    bool Play(CSoundSample& sample) override;
    // With close or reset every queued buffer is dropped, else the loop of
    // the playing one is broken; close also closes the device once the
    // buffers are back. False without an open device.
    bool Stop(bool close, bool reset);
    void StopSound(bool close, bool reset) override { Stop(close, reset); }
    // A buffer has come back: with close pending the device is closed.
    void OnWaveDone(AudioBackend::BufferId id);
    // Opens the device for the format (done when it is open for it).
    bool Open(const PcmFormat& format);
    void SetBuzzerSound(bool on) override;
    void CheckSampleRate(int rate) override;
    // Whether 16-bit mono at the rate plays on the device.
    bool IsWaveFormatSupported(int rate);
    bool IsRateSupported(int rate) override { return IsWaveFormatSupported(rate); }
    // Buffers are queued and a sample (not the buzzer) plays.
    bool IsPlaying() const override { return queued_ > 0 && playing_; }
    bool IsSoundPlaying() const { return IsPlaying(); }

    int QueuedCount() const { return queued_; }
    bool IsBuzzing() const { return buzzing_ != 0; }
    bool UsesDevice() const { return useDevice_ != 0; }
    bool IsClosePending() const { return closePending_ != 0; }
    // Whether the section of the last play was an auto-play.
    bool LastPlayWasAuto() const { return lastAutoPlay_ != 0; }

private:
    // Queues the sample's section; on failure shows 36514 once.
    bool PlayBuffer(CSoundSample& sample);
    void Failed();

    AudioBackend& backend_;
    PcmFormat openFormat_;
    int closePending_ = 0;
    int useDevice_ = 1;
    // The device wants a reset before every buffer (never with the
    // backends of this program).
    int synchronousDevice_ = 0;
    int buzzing_ = 0;
    int playing_ = 0;
    int queued_ = 0;
    // Buffers handed to the backend and not yet back.
    int inFlight_ = 0;
    int lastAutoPlay_ = 0;
    // Whether 11025 Hz 16-bit mono plays: -1 not tested yet.
    int buzzerRateOk_ = -1;
    // The answer of the last CheckSampleRate.
    int lastRateOk_ = 1;
    std::unique_ptr<CSoundSample> buzzer_;
};
