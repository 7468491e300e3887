// A sound device for tests: it plays the rates it is told, records every
// call, and hands finished buffers back when the test delivers them (as
// the desktop's event loop would).
#pragma once

#include <set>
#include <string>
#include <vector>

#include "platform/audio_backend.h"

class FakeAudioBackend : public AudioBackend {
public:
    struct Buffer {
        BufferId id;
        std::vector<uint8_t> data;
        bool loop;
        bool looping;  // its loop is not broken yet
    };

    std::set<uint32_t> rates{11025, 22050, 44100};
    bool failOpen = false;
    bool failQueue = false;

    bool IsFormatSupported(const PcmFormat& f) override { return rates.count(f.rate) != 0; }
    bool Open(const PcmFormat& f) override {
        calls.push_back("open " + std::to_string(f.rate));
        if (failOpen) return false;
        open_ = true;
        format = f;
        return true;
    }
    bool IsOpen() const override { return open_; }
    BufferId Queue(std::vector<uint8_t> data, bool loop) override {
        calls.push_back(std::string("queue ") + std::to_string(data.size()) + (loop ? " looped" : " once"));
        if (failQueue || !open_) return 0;
        queued.push_back({++lastId_, std::move(data), loop, loop});
        return lastId_;
    }
    bool BreakLoop() override {
        calls.push_back("break");
        for (Buffer& b : queued) {
            if (b.looping) {
                b.looping = false;
                done_.push_back(b.id);
                return true;
            }
        }
        return open_;
    }
    bool Reset() override {
        calls.push_back("reset");
        for (Buffer& b : queued) {
            if (b.looping || !b.loop) done_.push_back(b.id);
            b.looping = false;
        }
        queued.clear();
        return open_;
    }
    void Close() override {
        calls.push_back("close");
        open_ = false;
    }
    // Reports the finished buffers, as the event loop delivers them.
    void DeliverDone() {
        std::vector<BufferId> done;
        done.swap(done_);
        for (BufferId id : done) ReportDone(id);
    }
    // The buffers that still loop.
    int Looping() const {
        int n = 0;
        for (const Buffer& b : queued) n += b.looping;
        return n;
    }

    std::vector<std::string> calls;
    std::vector<Buffer> queued;
    PcmFormat format;

private:
    bool open_ = false;
    BufferId lastId_ = 0;
    std::vector<BufferId> done_;
};
