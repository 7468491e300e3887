// The desktop's sound device on PortAudio: a callback stream that plays the
// queued buffers in turn, each looped until its loop is broken or played
// once. The user-interface thread hands over whole buffers that never change
// afterwards; the callback reads them and the loop flags, and every finished
// buffer is reported back through the poster (on the desktop wx's
// CallAfter, so OnWaveDone runs on the user-interface thread). PortAudio is
// started at the first question about a format; without a device it plays
// no format, as the null backend does.
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/audio_backend.h"

class PortAudioBackend : public AudioBackend {
public:
    // Runs a function on the user-interface thread later.
    using Poster = std::function<void(std::function<void()>)>;

    // Without a poster, wx's CallAfter on the application.
    explicit PortAudioBackend(Poster poster = nullptr);
    ~PortAudioBackend() override;

    bool IsFormatSupported(const PcmFormat& format) override;
    bool Open(const PcmFormat& format) override;
    bool IsOpen() const override { return stream_ != nullptr; }
    BufferId Queue(std::vector<uint8_t> data, bool loop) override;
    bool BreakLoop() override;
    bool Reset() override;
    void Close() override;

    // Whether PortAudio started and has an output device; `why` says what
    // failed otherwise.
    bool HasDevice(std::string* why = nullptr);

private:
    struct Slot {
        BufferId id;
        std::shared_ptr<const std::vector<uint8_t>> data;
        size_t position = 0;
        bool loop;
    };
    static int Callback(const void* in, void* out, unsigned long frames, const void* timeInfo,
                        unsigned long statusFlags, void* self);
    int Fill(uint8_t* out, size_t bytes);
    void PostDone(std::vector<BufferId> ids);

    Poster poster_;
    int initialised_ = 0;  // 1 started, -1 failed
    std::string failure_;
    void* stream_ = nullptr;
    PcmFormat format_;
    std::mutex mutex_;
    std::deque<Slot> slots_;
    BufferId lastId_ = 0;
    // Reports that arrive after the backend is gone are dropped.
    std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
};
