// The desktop's PortAudio sound output plays a short buffer of silence to
// its end and reports it done. Machines without a sound device (as in CI)
// skip the test and say why.
#include "shell/wx/portaudio_backend.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Stands in for the event loop: what the backend posts waits here until
// the test runs it.
class Posted {
public:
    void Post(std::function<void()> f) {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(std::move(f));
        ready_.notify_all();
    }
    // Runs what was posted; waits for something when nothing is there yet
    // (a bounded wait, so that a device that never finishes fails the test
    // instead of hanging it).
    bool RunOne() {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!ready_.wait_for(lock, std::chrono::seconds(20), [this] { return !queue_.empty(); })) return false;
        auto f = std::move(queue_.front());
        queue_.erase(queue_.begin());
        lock.unlock();
        f();
        return true;
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::vector<std::function<void()>> queue_;
};

TEST(PortAudioOutput, PlaysATenthOfASecondOfSilence) {
    Posted posted;
    PortAudioBackend backend([&](std::function<void()> f) { posted.Post(std::move(f)); });
    std::string why;
    if (!backend.HasDevice(&why)) GTEST_SKIP() << "no sound here: " << why;
    const PcmFormat format = PcmFormat::Mono16(11025);
    ASSERT_TRUE(backend.IsFormatSupported(format));
    ASSERT_TRUE(backend.Open(format));
    std::vector<AudioBackend::BufferId> done;
    backend.SetDoneHandler([&](AudioBackend::BufferId id) { done.push_back(id); });
    const AudioBackend::BufferId id = backend.Queue(std::vector<uint8_t>(1103 * 2, 0), false);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(posted.RunOne()) << "the buffer never finished";
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0], id);
    // A looped buffer plays until it is dropped.
    const AudioBackend::BufferId looped = backend.Queue(std::vector<uint8_t>(256, 0), true);
    ASSERT_NE(looped, 0u);
    EXPECT_TRUE(backend.Reset());
    ASSERT_TRUE(posted.RunOne());
    EXPECT_EQ(done.back(), looped);
    backend.Close();
    EXPECT_FALSE(backend.IsOpen());
}

}  // namespace
