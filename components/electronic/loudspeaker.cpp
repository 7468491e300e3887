/*
 * Models a loudspeaker as a resistor that records the voltage across it as sound. Register ties
 * the part's sample and probe to the design, and attaching, loading and dropping the part go
 * through it. AfterSolve hands the terminal voltage to Record, which allocates the sample when
 * needed, fills it, plays new stretches and pauses the design once the sample is full.
 * OnSoundEvent carries out the play, clear, rate and allocate commands; its clear command resets
 * the flags that Record depends on.
 */
#include "components/electronic/loudspeaker.h"

#include <fmt/format.h>

#include <cmath>

#include "core/circuit.h"
#include "core/context.h"
#include "core/terminal.h"
#include "components/electronic/electronic_conventions.h"
#include "graphics/drawing_context.h"
#include "instruments/probe.h"
#include "instruments/sound_output.h"
#include "platform/archive.h"
#include "platform/services.h"
#include "platform/string_table.h"
#include "text/value_label.h"

IMPLEMENT_SERIAL(CLoudSpeaker, CComponent, 1)

namespace {

// The sound probe's number and its quantity (voltage).
constexpr int kSoundProbeNumber = 4;
// Voltage, current and power.
constexpr uint32_t kProbeWithPower = 0x403;
// The label's range kind (resistance), and the setting's.
constexpr uint16_t kKindResistance = 5;
// Files up to this version word store the setting as a double, and the
// part one pixel wider.
constexpr uint16_t kDoubleSettingVersion = 3;

// The loudspeaker's probe: it reads its values from the sample, and tells
// the sound commands what the sample holds.
class CLoudSpeakerProbe : public CProbe, public SoundProbeState {
public:
    explicit CLoudSpeakerProbe(CLoudSpeaker& owner) : CProbe(kSoundProbeNumber, nullptr), owner_(owner) {
        soundSample = &owner.Sample();
    }
    bool HasSample() const override { return soundSample != nullptr; }
    bool IsSampleReady() const override { return owner_.IsSampleReady(); }
    int SampleCount() const override { return soundSample ? soundSample->Count() : 0; }
    int SelectionStart() const override { return selectionStart; }
    int SelectionEnd() const override { return selectionEnd; }
    bool IsSelectionOn() const override { return selectionStart != kNoSoundSelection; }
    bool HasRecordedSound() const override { return owner_.HasRecordedSound(); }

private:
    // The loudspeaker owns this probe through probe_, so the reference lasts as long as the probe
    // needs it.
    CLoudSpeaker& owner_;
};

}  // namespace

CLoudSpeaker::CLoudSpeaker() : probe_(std::make_unique<CLoudSpeakerProbe>(*this)) {
    ApplyClassTraits(*this, {"CLoudSpeaker", 0xF, false, kRatingsLoudSpeaker});
    setting.Set(1.0, kPrefixNone, "", kKindResistance);
    sample_.probe = probe_.get();
}

CLoudSpeaker::~CLoudSpeaker() {
    // The design holds a plain pointer to the probe, which would dangle after this. It is cleared
    // only if it is still this part's, as another loudspeaker may have registered since.
    if (circuit && circuit->soundProbe == probe_.get()) circuit->soundProbe = nullptr;
}

CProbe* CLoudSpeaker::Probe() const { return probe_.get(); }

// Can be called repeatedly: the links are set again, and the rate changes only if the design has
// one and it differs. A design has a single soundProbe, so the part registered last holds it.
void CLoudSpeaker::Register(CCircuit* design) {
    if (!design) return;
    sample_.SetDesign(design);
    sample_.probe = probe_.get();
    probe_->soundSample = &sample_;
    design->soundProbe = probe_.get();
    if (design->soundSampleRate > 0 && uint32_t(design->soundSampleRate) != sample_.Format().rate)
        sample_.SetRate(static_cast<uint32_t>(design->soundSampleRate));
}

void CLoudSpeaker::Serialize(CArchive& ar) {
    CComponent::Serialize(ar);
    if (ar.IsStoring()) {
        setting.Serialize(ar);
        return;
    }
    // The base class has already read bounds, so the old extra pixel can be taken off here.
    // Version 3 reads a plain double, version 4 a whole setting; storing always writes the
    // setting.
    if (Ctx().fileVersion <= kDoubleSettingVersion) {
        double value = 0.0;
        ar >> value;
        setting.SetValue(value);
        bounds.right -= 1;
    } else {
        setting.Serialize(ar);
    }
}

void CLoudSpeaker::CreateDefaultChildren() {
    CreateTerminals(0);
    AddValueLabel(*this, {kDefaultOhms, 1.0, ' ', " ", kPlaceLeft, kKindResistance});
}

int CLoudSpeaker::AttachToCircuit(CCircuit* design) {
    const int answer = CComponent::AttachToCircuit(design);
    Register(design);
    return answer;
}

void CLoudSpeaker::AfterLoad(CCircuit* design, int pass) {
    CComponent::AfterLoad(design, pass);
    Register(design ? design : circuit);
}

void CLoudSpeaker::Drop(CCircuit* design) {
    CComponent::Drop(design);
    Register(design ? design : circuit);
    // The parts library offers no second loudspeaker.
    Ui().UpdateSideBar();
}

void CLoudSpeaker::SelectIfLinked(CCircuit* other) {
    CComponent::SelectIfLinked(other);
    Register(circuit);
}

void CLoudSpeaker::InitPropertyPage(PropertyPageHost* page) {
    CComponent::InitPropertyPage(page);
    Register(circuit);
}

void CLoudSpeaker::OnRemoved() {
    CComponent::OnRemoved();
    // Stops any sound, whereas StopSound lets auto-play run on.
    TheSoundOutput().StopSound(false, true);
    if (circuit && circuit->soundProbe == probe_.get()) circuit->soundProbe = nullptr;
    Ui().UpdateSideBar();
}

void CLoudSpeaker::OnEditSuspendToggled() {
    CComponent::OnEditSuspendToggled();
    StopSound();
}

uint32_t CLoudSpeaker::GetProbeQuantities(int, int) { return kProbeWithPower; }

// The ohms come from the value label; the stored setting plays no part in the network.
double CLoudSpeaker::Resistance() { return LabelValue(ValueLabelOf(*this)); }

std::string CLoudSpeaker::GetSpiceParams() {
    // A resistance of 0 or below (a damaged file) is a short in the network;
    // the netlist gets the smallest resistance ngspice takes as one.
    const double ohms = Resistance();
    // 8 ohms give R=8; zero, negative, infinite and NaN values give R=1e-09.
    return fmt::format("R={:.9g}", std::isfinite(ohms) && ohms > 0.0 ? ohms : 1e-9);
}

void CLoudSpeaker::Stamp(CMatrix& m) {
    if (GetTerminalCount() < 2) return;
    StampResistance(m, Resistance(), GetTerminal(0), GetTerminal(1));
}

void CLoudSpeaker::AfterSolve() {
    CComponent::AfterSolve();
    // Record dereferences circuit without a test of its own, so the null check has to stay ahead
    // of it.
    if (IsDestroyed() || !circuit || GetTerminalCount() < 2) return;
    hasSound_ = 1;
    Record(GetTerminal(0)->Value() - GetTerminal(1)->Value());
}

void CLoudSpeaker::Allocate() {
    // Set whether or not Resize succeeds, so that Record does not repeat a failed allocation at
    // each step. Event 2 clears it and allows another try.
    allocationTried_ = 1;
    allocated_ = sample_.Resize(0) ? 1 : 0;
}

void CLoudSpeaker::Record(double volts) {
    CCircuit& design = *circuit;
    // Outside a recording nothing is appended. A partly filled sample is left as it is, so a later
    // recording can continue it.
    if (!design.soundRecording) {
        // A full sample starts again with the next recording.
        if (sample_.IsReady() && sample_.IsFull()) OnSoundEvent(2);
        return;
    }
    if (!sample_.IsReady() && !allocationTried_) Allocate();
    if (!sample_.IsReady()) return;
    if (!sample_.IsFull()) {
        // The curve starts with the first value of a sample, not with each recording; event 2 sets
        // the flag again. If starting it empties the sample, the voltage of this step is dropped.
        if (firstStep_) {
            firstStep_ = 0;
            StartSoundCurve(design);
            // A recording the scope starts resets the time base, which
            // empties the sample: it starts again with the next step.
            if (!sample_.IsReady()) return;
        }
        sample_.AppendValue(volts);
        const int every = design.autoPlayLength;
        // With a length of 1000 and the mark at 3000, the next stretch is due when the count
        // reaches 4000.
        if (every > 0 && sample_.Count() - sample_.lastPlayed >= every) {
            // Without auto-play, or while the user's play sounds, only the
            // mark moves.
            sample_.PlayNext(!design.autoPlaySound || playingSelection_);
        }
    }
    // Tested after the append, so the step that stores the last value also ends the recording.
    // finished_ is set before the message opens, so a further call to Record skips this block and
    // the message appears once per filled sample.
    if (sample_.IsFull() && !finished_) {
        finished_ = 1;
        TheSoundOutput().StopSound(false, true);
        design.SetPaused(1);
        SetSoundSelection(*probe_, kNoSoundSelection, kNoSoundSelection);
        SuspendDrawing();
        Ui().MessageBox(LoadStringResource(kIdsRecordingFinished), MessageStyle::Ok, MessageAnswer::Ok);
        ResumeDrawing();
    }
}

void CLoudSpeaker::StopSound() {
    SoundOutput& out = TheSoundOutput();
    // Only automatic playback survives: the sound is stopped if auto-play is off or if the user
    // started it.
    if (!(out.IsPlaying() && circuit && circuit->autoPlaySound && !playingSelection_)) out.StopSound(false, true);
    // Moving the mark to the end makes the next automatic stretch begin with values recorded from
    // now on.
    sample_.lastPlayed = sample_.Count();
    playingSelection_ = 0;
}

void CLoudSpeaker::OnSoundEvent(int code) {
    switch (code) {
        case 0: {
            const int a = probe_->selectionStart, b = probe_->selectionEnd;
            if (a == kNoSoundSelection) return;
            sample_.playSelection = 1;
            // The selection may run either way and includes both ends: 700 and 500 play 201 values
            // from 500. playingSelection_ stays 0 if the play does not start, so auto-play is not
            // held back.
            playingSelection_ = sample_.PlaySection(std::min(a, b), std::abs(b - a) + 1, false) ? 1 : 0;
            break;
        }
        case 1:
            sample_.playSelection = 1;
            playingSelection_ = sample_.PlaySection(0, sample_.Count(), false) ? 1 : 0;
            break;
        case 2:
            // Returns the recording to its initial state: the next recorded step allocates again,
            // starts a new curve, and can report a full sample again.
            sample_.Clear();
            allocated_ = 0;
            allocationTried_ = 0;
            finished_ = 0;
            firstStep_ = 1;
            break;
        case 3:
            // Without a positive rate in the design the sample keeps the one it has.
            if (circuit && circuit->soundSampleRate > 0) sample_.SetRate(static_cast<uint32_t>(circuit->soundSampleRate));
            break;
        case 4:
            Allocate();
            finished_ = 0;
            break;
        default: break;
    }
}

int CLoudSpeaker::GetRequiredSampleRate(double& rate) {
    // Falls back to 11025 Hz when the part has no design or the design sets no rate.
    rate = circuit && circuit->soundSampleRate > 0 ? circuit->soundSampleRate : 11025.0;
    return 4;
}
