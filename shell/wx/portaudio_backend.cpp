/*
 * Plays queued PCM buffers through one PortAudio callback stream on the default output device.
 * Open checks the format and starts the stream; from then on PortAudio calls Fill, which copies
 * from the front of slots_ and pads with silence when the list is empty or locked. mutex_ guards
 * slots_ between that callback and Queue, BreakLoop, Reset and Close. Buffers that end, played out
 * or dropped, leave through PostDone, which hands their ids to the poster so that ReportDone runs
 * later, outside the audio callback.
 */
#include "shell/wx/portaudio_backend.h"

#include <portaudio.h>
#include <wx/app.h>

#include <cstring>
#include <string>

namespace {

// Frames the callback is asked for at a time (0: PortAudio chooses).
constexpr unsigned long kFramesPerCallback = 0;

PaStreamParameters OutputParameters(const PcmFormat& f) {
    PaStreamParameters p{};
    p.device = Pa_GetDefaultOutputDevice();
    p.channelCount = f.channels;
    p.sampleFormat = f.bits == 8 ? paUInt8 : paInt16;
    if (p.device != paNoDevice) {
        const PaDeviceInfo* info = Pa_GetDeviceInfo(p.device);
        p.suggestedLatency = info ? info->defaultHighOutputLatency : 0.1;
    }
    return p;
}

// blockAlign must be the size of one whole frame, because Queue and Callback count in it: 2
// channels of 16 bits give 2 * 16 / 8 = 4 bytes.
bool Playable(const PcmFormat& f) {
    return f.tag == 1 && (f.channels == 1 || f.channels == 2) && (f.bits == 8 || f.bits == 16) && f.rate > 0 &&
           f.blockAlign == f.channels * f.bits / 8;
}

}  // namespace

PortAudioBackend::PortAudioBackend(Poster poster) : poster_(std::move(poster)) {
    if (!poster_) {
        poster_ = [](std::function<void()> f) {
            if (wxTheApp) wxTheApp->CallAfter(std::move(f));
        };
    }
}

PortAudioBackend::~PortAudioBackend() {
    // Cleared before Close, so that the reports Close posts, and earlier ones still waiting, find
    // the flag down and are dropped.
    alive_->store(false);
    Close();
    if (initialised_ > 0) Pa_Terminate();
}

bool PortAudioBackend::HasDevice(std::string* why) {
    if (initialised_ == 0) {
        const PaError e = Pa_Initialize();
        if (e != paNoError) {
            // A failed start is remembered and not tried again: later calls return the same
            // failure_. A missing device, in contrast, is looked for afresh on each call.
            initialised_ = -1;
            failure_ = std::string("PortAudio did not start: ") + Pa_GetErrorText(e);
        } else {
            initialised_ = 1;
        }
    }
    if (initialised_ > 0 && Pa_GetDefaultOutputDevice() == paNoDevice) failure_ = "there is no sound output device";
    else if (initialised_ > 0) failure_.clear();
    if (why) *why = failure_;
    return failure_.empty();
}

bool PortAudioBackend::IsFormatSupported(const PcmFormat& format) {
    if (!Playable(format) || !HasDevice()) return false;
    const PaStreamParameters p = OutputParameters(format);
    return Pa_IsFormatSupported(nullptr, &p, format.rate) == paFormatIsSupported;
}

bool PortAudioBackend::Open(const PcmFormat& format) {
    // An open stream is not reopened: asking for its own format succeeds, any other needs Close
    // first.
    if (stream_) return format == format_;
    if (!IsFormatSupported(format)) return false;
    const PaStreamParameters p = OutputParameters(format);
    PaStream* stream = nullptr;
    if (Pa_OpenStream(&stream, nullptr, &p, format.rate, kFramesPerCallback, paNoFlag,
                      reinterpret_cast<PaStreamCallback*>(&PortAudioBackend::Callback), this) != paNoError)
        return false;
    // Set before the stream starts, because the callback reads the frame size and sample width
    // from format_ as soon as it runs.
    format_ = format;
    if (Pa_StartStream(stream) != paNoError) {
        Pa_CloseStream(stream);
        return false;
    }
    stream_ = stream;
    return true;
}

AudioBackend::BufferId PortAudioBackend::Queue(std::vector<uint8_t> data, bool loop) {
    if (!stream_ || data.size() < format_.blockAlign) return 0;
    // Cut to whole frames: with a blockAlign of 4, 10 bytes become 8. At least one frame remains,
    // so a looped slot gives Fill something to copy on each pass; an empty one would spin there
    // forever.
    data.resize(data.size() - data.size() % format_.blockAlign);
    auto shared = std::make_shared<const std::vector<uint8_t>>(std::move(data));
    std::lock_guard<std::mutex> lock(mutex_);
    slots_.push_back({++lastId_, std::move(shared), 0, loop});
    return lastId_;
}

bool PortAudioBackend::BreakLoop() {
    if (!stream_) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    // Only the first looping slot is released. Its position stays, so the pass in progress plays
    // to its end and the buffer then finishes like an unlooped one.
    for (Slot& s : slots_) {
        if (s.loop) {
            s.loop = false;
            break;
        }
    }
    return true;
}

bool PortAudioBackend::Reset() {
    if (!stream_) return false;
    std::vector<BufferId> done;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const Slot& s : slots_) done.push_back(s.id);
        slots_.clear();
    }
    PostDone(std::move(done));
    return true;
}

void PortAudioBackend::Close() {
    if (!stream_) return;
    auto* stream = static_cast<PaStream*>(stream_);
    // After the stream is aborted and closed the callback no longer runs, so the slots left over
    // cannot finish by themselves and are reported below.
    Pa_AbortStream(stream);
    Pa_CloseStream(stream);
    stream_ = nullptr;
    std::vector<BufferId> done;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const Slot& s : slots_) done.push_back(s.id);
        slots_.clear();
    }
    PostDone(std::move(done));
}

void PortAudioBackend::PostDone(std::vector<BufferId> ids) {
    if (ids.empty()) return;
    std::weak_ptr<std::atomic<bool>> alive = alive_;
    // The weak pointer is tested before this is touched, since the backend may be destroyed
    // between posting and running.
    poster_([this, alive, ids = std::move(ids)] {
        auto flag = alive.lock();
        if (!flag || !flag->load()) return;
        for (BufferId id : ids) ReportDone(id);
    });
}

int PortAudioBackend::Callback(const void*, void* out, unsigned long frames, const void*, unsigned long, void* self) {
    auto* backend = static_cast<PortAudioBackend*>(self);
    return backend->Fill(static_cast<uint8_t*>(out), frames * backend->format_.blockAlign);
}

int PortAudioBackend::Fill(uint8_t* out, size_t bytes) {
    const uint8_t silence = format_.bits == 8 ? 0x80 : 0x00;
    std::vector<BufferId> finished;
    {
        // The user-interface thread holds the lock only to change the list;
        // rather than wait, this period is silent.
        std::unique_lock<std::mutex> lock(mutex_, std::try_to_lock);
        // One period may span several slots or passes: for 400 bytes, a looped slot of 300 gives
        // 300, starts over and gives 100 more, leaving its position at 100. Unlooped, it would
        // finish and the next slot would supply the remaining 100.
        while (lock.owns_lock() && bytes > 0 && !slots_.empty()) {
            Slot& s = slots_.front();
            const std::vector<uint8_t>& data = *s.data;
            const size_t n = std::min(bytes, data.size() - s.position);
            std::memcpy(out, data.data() + s.position, n);
            out += n;
            bytes -= n;
            s.position += n;
            if (s.position < data.size()) continue;
            if (s.loop) {
                s.position = 0;
            } else {
                finished.push_back(s.id);
                slots_.pop_front();
            }
        }
    }
    if (bytes > 0) std::memset(out, silence, bytes);
    if (!finished.empty()) PostDone(std::move(finished));
    // Returned with an empty list too, so the stream runs on in silence and a later Queue is heard
    // without reopening.
    return paContinue;
}
