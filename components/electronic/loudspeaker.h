// The loudspeaker: two terminals that behave as a resistor (its value label,
// 8 ohms at first) and record the voltage across them, step by step, into
// the part's own sound sample, which can be played and saved as a WAV file.
// Its private probe (number 4, the design's sound probe) lets the scope plot
// the recorded sound. A design holds at most one loudspeaker.
#pragma once

#include <memory>

#include "core/component.h"
#include "instruments/sound_sample.h"
#include "platform/numbers/number.h"

class CProbe;

// String-table ids of the loudspeaker.
enum LoudSpeakerStrings : int {
    kIdsRecordingFinished = 36553,
    kRatingsLoudSpeaker = 36570,
};

class CLoudSpeaker : public CComponent {
public:
    DECLARE_SERIAL(CLoudSpeaker)
    static constexpr double kDefaultOhms = 8.0;

    CLoudSpeaker();
    ~CLoudSpeaker() override;

    void Serialize(CArchive& ar) override;
    void CreateDefaultChildren() override;
    void AfterLoad(CCircuit* circuit, int pass) override;
    int AttachToCircuit(CCircuit* circuit) override;
    void Drop(CCircuit* circuit) override;
    void SelectIfLinked(CCircuit* other) override;
    void InitPropertyPage(PropertyPageHost* page) override;
    void OnRemoved() override;
    void OnEditSuspendToggled() override;
    uint32_t GetProbeQuantities(int x, int y) override;
    // "R=<ohms>" for its subcircuit card.
    std::string GetSpiceParams() override;

    void Stamp(CMatrix& matrix) override;
    // The rating check, then one recorded sample.
    void AfterSolve() override;
    void StopSound() override;
    // 0 plays the scope's selection, 1 the whole sample, 2 clears it, 3
    // takes the design's sound rate, 4 makes room for the design's sample
    // length.
    void OnSoundEvent(int code) override;
    // The design's sound rate, which must be used (4).
    int GetRequiredSampleRate(double& rate) override;

    CSoundSample& Sample() { return sample_; }
    CProbe* Probe() const;
    // A sound has been recorded since the part came into the design.
    bool HasRecordedSound() const { return hasSound_ != 0; }
    // The sample can record: it has room, or room has not been refused
    // since it was last cleared.
    bool IsSampleReady() const { return sample_.IsReady() || !allocationTried_ || allocated_; }
    double Resistance();

    // Stored after the component's fields (value 1, no prefix, kind 5).
    CNumber setting;

private:
    // Makes the design's sound probe this part's probe, and the sample the
    // design's.
    void Register(CCircuit* design);
    // Makes room for the design's sample length; `allocated` follows.
    void Allocate();
    void Record(double volts);

    std::unique_ptr<CProbe> probe_;
    CSoundSample sample_;
    int playingSelection_ = 0;
    int allocated_ = 0;
    // Room was asked for since the sample was last cleared (a failure is
    // shown once).
    int allocationTried_ = 0;
    int firstStep_ = 1;
    int hasSound_ = 0;
    // "Recording finished" was shown for the sample as it stands.
    int finished_ = 0;
};
