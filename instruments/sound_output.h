// The process-wide sound output as the commands of the design view see it,
// and what they read of a design's sound probe (the loudspeaker's own
// probe, probe number 4). Until a real output is installed nothing plays:
// the default is never playing and stopping it does nothing.
#pragma once

class CCircuit;
class CPart;
class CProbe;
class CSoundSample;

class SoundOutput {
public:
    virtual ~SoundOutput() = default;
    // Playing: buffers are queued and the playing flag is set.
    virtual bool IsPlaying() const { return false; }
    // Stops the output; with `close` the device is closed, with `reset`
    // the queued buffers are dropped.
    virtual void StopSound(bool close, bool reset) {
        (void)close;
        (void)reset;
    }
    // Plays the sample's current section looped; true on success, and
    // when nothing is to sound (muted). The silent default plays nothing.
    virtual bool Play(CSoundSample& sample) {
        (void)sample;
        return true;
    }
    // The buzzer's sound on or off while the design runs.
    virtual void SetBuzzerSound(bool on) { (void)on; }
    // Whether 16-bit mono sound at the rate can be played (without an
    // output every rate is taken: nothing plays it).
    virtual bool IsRateSupported(int rate) {
        (void)rate;
        return true;
    }
    // Tests the rate, tells the user when the answer changes, and uses the
    // device only when the rate plays.
    virtual void CheckSampleRate(int rate) { (void)rate; }
};

// The installed output, or the silent default.
SoundOutput& TheSoundOutput();
// Installs an output (null: the default again); answers the previous one.
SoundOutput* SetSoundOutput(SoundOutput* output);

// The start of a sound selection when there is none.
constexpr int kNoSoundSelection = -2000000010;

// What the sound commands read of the sound probe.
class SoundProbeState {
public:
    virtual ~SoundProbeState() = default;
    // The probe has a sample object yet, and whether that sample says it
    // is ready (both of its readiness fields).
    virtual bool HasSample() const = 0;
    virtual bool IsSampleReady() const = 0;
    // The samples the sample holds.
    virtual int SampleCount() const = 0;
    // The selection, in samples; the start is kNoSoundSelection when none.
    virtual int SelectionStart() const = 0;
    virtual int SelectionEnd() const = 0;
    // The probe's selection flag.
    virtual bool IsSelectionOn() const = 0;
    // A recorded sound is there to be played (the design's recorded-sound
    // flag, which the loudspeaker keeps).
    virtual bool HasRecordedSound() const = 0;
};

// What the sound code asks of the scope. The desktop's scope replaces the
// defaults; without a scope the selection lives on the probe alone.
struct SoundScopeHooks {
    // The loudspeaker recorded its first step: the scope starts recording
    // and shows curve 4 (the loudspeaker's probe) of both traces.
    void (*startSoundCurve)(CCircuit& design) = nullptr;
};
SoundScopeHooks& GetSoundScopeHooks();
// Calls the hook (nothing when none is installed).
void StartSoundCurve(CCircuit& design);
// The loudspeaker selection the scope shows becomes start to end
// (inclusive); kNoSoundSelection clears it. The probe's fields are set and
// the scope is asked to redraw.
void SetSoundSelection(CProbe& probe, int start, int end);

// The sound state of a part that is a sound probe, else null.
SoundProbeState* AsSoundProbe(CPart* part);
