// The sound output device as the program sees it: PCM buffers played
// looped or once on an opened format. The desktop installs the PortAudio
// backend; without a device the null backend plays nothing; tests use a
// fake that records the calls.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

// A PCM format, the WAVEFORMAT fields in file order.
struct PcmFormat {
    uint16_t tag = 1;  // 1: PCM
    uint16_t channels = 1;
    uint32_t rate = 11025;
    uint32_t bytesPerSecond = 22050;
    uint16_t blockAlign = 2;
    uint16_t bits = 16;

    // 16-bit mono at the rate.
    static PcmFormat Mono16(uint32_t rate) {
        PcmFormat f;
        f.rate = rate;
        f.bytesPerSecond = rate * 2;
        return f;
    }
    friend bool operator==(const PcmFormat&, const PcmFormat&) = default;
};

class AudioBackend {
public:
    using BufferId = uint64_t;
    // Called on the user-interface thread when a buffer has finished
    // playing (its last pass ended, or it was dropped by Reset).
    using DoneHandler = std::function<void(BufferId)>;

    virtual ~AudioBackend() = default;
    // Whether the device can play the format.
    virtual bool IsFormatSupported(const PcmFormat& format) = 0;
    // Opens the device for the format; false when it cannot.
    virtual bool Open(const PcmFormat& format) = 0;
    virtual bool IsOpen() const = 0;
    // Queues a whole buffer (which is not changed afterwards), looped until
    // its loop is broken, or played once. Answers the buffer's id, 0 on
    // failure.
    virtual BufferId Queue(std::vector<uint8_t> data, bool loop) = 0;
    // The buffer that loops now ends after its current pass.
    virtual bool BreakLoop() = 0;
    // Drops every queued buffer at once (each is reported done).
    virtual bool Reset() = 0;
    virtual void Close() = 0;

    void SetDoneHandler(DoneHandler handler) { done_ = std::move(handler); }

protected:
    void ReportDone(BufferId id) {
        if (done_) done_(id);
    }

private:
    DoneHandler done_;
};

// Plays no format, opens nothing.
class NullAudioBackend : public AudioBackend {
public:
    bool IsFormatSupported(const PcmFormat&) override { return false; }
    bool Open(const PcmFormat&) override { return false; }
    bool IsOpen() const override { return false; }
    BufferId Queue(std::vector<uint8_t>, bool) override { return 0; }
    bool BreakLoop() override { return false; }
    bool Reset() override { return false; }
    void Close() override {}
};
