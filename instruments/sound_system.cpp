/*
 * Plays sections of samples as looping buffers on one audio device, which is opened anew when the
 * format changes. Play and the buzzer share PlayBuffer, which fetches the bytes, opens the device,
 * queues the buffer and ends the loop of the one before. queued_ counts buffers still meant to
 * sound, inFlight_ those handed over and not yet back through OnWaveDone; a pending close waits
 * for the latter. A device failure clears useDevice_, which keeps later plays off the device until
 * the buzzer's retry question or CheckSampleRate sets it again.
 */
#include "instruments/sound_system.h"

#include <algorithm>
#include <new>

#include "core/circuit.h"
#include "platform/services.h"
#include "platform/string_table.h"

namespace {

constexpr int kBuzzerRate = 11025;

void Show(int id) { Ui().MessageBox(LoadStringResource(id), MessageStyle::Ok, MessageAnswer::Ok); }

bool IsMuted(const CSoundSample& sample) {
    return sample.Design() && (sample.Design()->GetFlags() & kMuteSound) != 0;
}

}  // namespace

CSoundSystem::CSoundSystem(AudioBackend& backend) : backend_(backend) {
    backend_.SetDoneHandler([this](AudioBackend::BufferId id) { OnWaveDone(id); });
}

CSoundSystem::~CSoundSystem() {
    // Removed first, so that a buffer coming back during the reset cannot call into a player that
    // is going away.
    backend_.SetDoneHandler(nullptr);
    if (backend_.IsOpen()) {
        backend_.Reset();
        backend_.Close();
    }
}

bool CSoundSystem::IsWaveFormatSupported(int rate) {
    return rate > 0 && backend_.IsFormatSupported(PcmFormat::Mono16(static_cast<uint32_t>(rate)));
}

bool CSoundSystem::Open(const PcmFormat& format) {
    if (backend_.IsOpen()) {
        if (openFormat_ == format) return true;
        // Another format: the device is opened again for it.
        backend_.Reset();
        backend_.Close();
        queued_ = 0;
    }
    // Tests the rate alone, as 16-bit mono. Whether the whole format works is for the backend's
    // Open to answer.
    if (!IsWaveFormatSupported(static_cast<int>(format.rate))) return false;
    if (!backend_.Open(format)) return false;
    openFormat_ = format;
    closePending_ = 0;
    return true;
}

void CSoundSystem::Failed() {
    // The flag is cleared before the message, so further failures stay silent while the device is
    // out of use.
    if (useDevice_) {
        useDevice_ = 0;
        Show(kIdsSoundDeviceFailed);
    }
    if (backend_.IsOpen()) backend_.Reset();
    queued_ = 0;
    playing_ = 0;
}

bool CSoundSystem::PlayBuffer(CSoundSample& sample) {
    std::vector<uint8_t> section;
    int start = 0, length = 0;
    try {
        if (!sample.SectionBytes(section, start, length)) return false;
    } catch (const std::bad_alloc&) {
        Show(kIdsSoundLockFailed);
        return false;
    }
    if (!useDevice_ || !Open(sample.Format())) {
        Failed();
        return false;
    }
    const int before = queued_;
    // A count of 0 can still mean a last pass running out after its loop was broken; the reset
    // cuts it so the new sound starts at once.
    if (synchronousDevice_ || before == 0) {
        backend_.Reset();
        queued_ = 0;
    }
    AudioBackend::BufferId id = 0;
    try {
        id = backend_.Queue(std::move(section), true);
    } catch (const std::bad_alloc&) {
        Show(kIdsSoundSampleMemory);
        return false;
    }
    if (!id) {
        Failed();
        return false;
    }
    ++inFlight_;
    ++queued_;
    // The new buffer is queued before the old loop is broken, so one follows the other. The count
    // goes from 1 to 2 and back to 1.
    if (queued_ > 1) {
        // The buffer before ends after its current pass.
        backend_.BreakLoop();
        --queued_;
        closePending_ = 0;
    }
    lastAutoPlay_ = sample.autoPlaying;
    // The probe's selection includes its last sample: start 1 and length 8 mark 1 to 8.
    if (sample.probe) SetSoundSelection(*sample.probe, start, start + length - 1);
    return true;
}

bool CSoundSystem::Play(CSoundSample& sample) {
    if (IsMuted(sample) || buzzing_) return true;
    const bool ok = PlayBuffer(sample);
    // Set here and not in PlayBuffer, so that the buzzer does not count as a playing sample.
    if (ok) playing_ = 1;
    return ok;
}

bool CSoundSystem::Stop(bool close, bool reset) {
    if (!backend_.IsOpen()) return false;
    bool ok;
    if (close || reset) {
        ok = backend_.Reset();
        if (ok) queued_ = 0;
        playing_ = 0;
    } else {
        ok = backend_.BreakLoop();
        queued_ = std::max(queued_ - 1, 0);
    }
    // Set anew on each call, so a stop without close cancels a close still waiting.
    closePending_ = close ? 1 : 0;
    // Nothing is on its way back that would close the device later.
    if (closePending_ && inFlight_ == 0) {
        backend_.Close();
        closePending_ = 0;
    }
    return ok;
}

void CSoundSystem::OnWaveDone(AudioBackend::BufferId) {
    // queued_ is not lowered here, as it already was when the loop was broken or the device reset.
    inFlight_ = std::max(inFlight_ - 1, 0);
    if (closePending_ && inFlight_ == 0) {
        backend_.Close();
        queued_ = 0;
        playing_ = 0;
        closePending_ = 0;
    }
}

void CSoundSystem::SetBuzzerSound(bool on) {
    if (!on) {
        if (buzzing_) {
            Stop(false, true);
            // Has to follow Stop, which clears the flag when called without close. The device then
            // closes when the last buffer is back.
            closePending_ = 1;
        }
        // A device that could not buzz is asked again next time.
        if (buzzerRateOk_ == 0) buzzerRateOk_ = -1;
        buzzing_ = 0;
        return;
    }
    if (buzzerRateOk_ < 0) buzzerRateOk_ = IsWaveFormatSupported(kBuzzerRate) ? 1 : 0;
    if (!buzzerRateOk_ || !useDevice_) {
        Ui().Beep();
        return;
    }
    if (!buzzer_) {
        auto sample = std::make_unique<CSoundSample>();
        if (sample->LoadFromResource(kBuzzerSoundId) && sample->Count() > 0) buzzer_ = std::move(sample);
    }
    if (buzzing_ || !buzzer_) return;
    if (queued_ > 0) Stop(false, true);
    // Repeats the whole sound, with no search for a loop in it.
    buzzer_->playSelection = 1;
    buzzer_->sectionStart = 0;
    buzzer_->sectionLength = buzzer_->Count();
    const bool wasUsingDevice = useDevice_ != 0;
    buzzing_ = PlayBuffer(*buzzer_) ? 1 : 0;
    playing_ = 0;
    if (!buzzing_ && wasUsingDevice) {
        const MessageAnswer answer =
            Ui().MessageBox(LoadStringResource(kIdsSoundBuzzerRetry), MessageStyle::RetryCancel, MessageAnswer::Cancel);
        useDevice_ = answer == MessageAnswer::Retry ? 1 : 0;
    }
}

// Tells of a playable rate only when the one before was not; an unplayable rate is reported each
// time.
void CSoundSystem::CheckSampleRate(int rate) {
    const bool ok = IsWaveFormatSupported(rate);
    if (!ok) Show(kIdsSoundRateUnplayable);
    else if (!lastRateOk_) Show(kIdsSoundRatePlayable);
    lastRateOk_ = ok ? 1 : 0;
    useDevice_ = ok ? 1 : 0;
}
