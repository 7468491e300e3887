// The player core: the level-0 movie and its display list, the frame clock,
// the off-screen bit buffer, and the stream the root movie arrives on.
// Platform operations (timers, invalidation, the client area) are virtual;
// the native player implements them over a host window.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "swf/bit_buffer.h"
#include "swf/display_list.h"
#include "swf/timeline.h"

namespace swf {

// The largest local file a movie stream takes.
constexpr int64_t kMaxStreamedFile = 64 * 1024 * 1024;

class SPlayer {
public:
    SPlayer();
    virtual ~SPlayer();
    SPlayer(const SPlayer&) = delete;
    SPlayer& operator=(const SPlayer&) = delete;

    // ---- the root movie's stream
    void StreamInNew(const std::string& url);
    void StreamInWrite(const uint8_t* bytes, size_t count);
    void StreamInDestroy();
    // Loads a whole movie from memory (one stream).
    void LoadMovie(const std::vector<uint8_t>& bytes, const std::string& url = "");
    void CloseMovie();
    bool MovieLoaded() const { return root_ && root_->HeaderRead() && root_->Error() == 0; }

    // ---- playing
    void Play();
    void Stop();
    bool Playing() const { return root_ && root_->Playing(); }
    // Advances the movie when its next frame is due, then repaints what
    // changed. Returns true when a frame was stepped.
    bool DoFrame();
    // Runs the queued frame actions (emptied without running for now).
    void DoActions();
    // Paints the dirty area into the bit buffer and shows it.
    void UpdateScreen();
    // Recomputes the camera for the client size; repaints everything.
    void UpdateView();
    void Repaint();

    // ---- settings
    bool highQuality = true;
    bool autoQuality = false;
    int scaleMode = 0;

    Timeline* Root() { return root_.get(); }
    DisplayList& Display() { return display_; }
    CBitBuffer& Buffer() { return buffer_; }
    uint64_t NextFrameTime() const { return nextFrameTime_; }
    int StepCount() const { return steps_; }

protected:
    // ---- platform operations
    virtual void ClientSize(int& width, int& height) = 0;
    // The painted rectangles of the bit buffer reach the screen.
    virtual void ShowRects(const std::vector<Rect>& rects) { (void)rects; }
    virtual void ArmFrameTimer(int periodMs) { (void)periodMs; }
    static uint64_t Now();

private:
    DisplayList display_;  // before the timeline, which removes its object when it goes
    std::unique_ptr<Timeline> root_;
    CBitBuffer buffer_;
    uint64_t nextFrameTime_ = 0;
    bool started_ = false;
    int steps_ = 0;
    int viewWidth_ = -1;
    int viewHeight_ = -1;
    int slowFrames_ = 0;
};

}  // namespace swf
