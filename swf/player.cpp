#include "swf/player.h"

#include <fmt/core.h>

#include <algorithm>

#include "platform/clock.h"
#include "platform/services.h"

namespace swf {

SPlayer::SPlayer() = default;

SPlayer::~SPlayer() {
    // The movie's objects go before the list that holds them.
    root_.reset();
}

uint64_t SPlayer::Now() {
    Clock* clock = GetServices().clock;
    return clock ? clock->Milliseconds() : 0;
}

void SPlayer::StreamInNew(const std::string& url) {
    fmt::print(stderr, "StreamInNew {}\n", url);
    CloseMovie();
    root_ = std::make_unique<Timeline>(&display_, 0);
}

void SPlayer::StreamInWrite(const uint8_t* bytes, size_t count) {
    if (!root_ || count == 0) return;
    const bool hadHeader = root_->HeaderRead();
    root_->AddData(bytes, count);
    if (!hadHeader && root_->HeaderRead()) UpdateView();
}

void SPlayer::StreamInDestroy() { fmt::print(stderr, "StreamInDestroy\n"); }

void SPlayer::LoadMovie(const std::vector<uint8_t>& bytes, const std::string& url) {
    StreamInNew(url);
    StreamInWrite(bytes.data(), bytes.size());
    StreamInDestroy();
}

void SPlayer::CloseMovie() {
    root_.reset();
    display_.RemoveChildren(display_.Root());
    display_.Actions().Clear();
    started_ = false;
    steps_ = 0;
    viewWidth_ = viewHeight_ = -1;
}

void SPlayer::Play() {
    if (root_) root_->Play(true);
    nextFrameTime_ = Now();
}

void SPlayer::Stop() {
    if (root_) root_->Stop();
}

void SPlayer::DoActions() {
    ActionQueue::Entry e;
    while (display_.Actions().Pop(e)) {
    }
}

bool SPlayer::DoFrame() {
    if (!root_ || !root_->HeaderRead() || root_->Error() != 0) return false;
    const uint64_t now = Now();
    const uint64_t period = static_cast<uint64_t>(std::max(root_->FramePeriod(), 1));
    if (!started_) {
        if (root_->FramesLoaded() < 1) return false;
        root_->SeekFrame(0, false);
        started_ = true;
        nextFrameTime_ = now + period;
    } else {
        if (now < nextFrameTime_) return false;
        // Sprites first: one placed by this frame shows its first frame.
        display_.StepSprites();
        root_->StepFrame(1, false);
        // A late frame sets the next one a period from now, never sooner.
        const bool late = now >= nextFrameTime_ + period;
        nextFrameTime_ = late ? now + period : nextFrameTime_ + period;
        if (autoQuality) {
            slowFrames_ = late ? slowFrames_ + 1 : std::max(slowFrames_ - 1, 0);
            if (slowFrames_ >= 4 && highQuality) {
                highQuality = false;
                slowFrames_ = 0;
            } else if (slowFrames_ == 0 && !late && !highQuality) {
                highQuality = true;
            }
        }
    }
    DoActions();
    ++steps_;
    UpdateScreen();
    return true;
}

void SPlayer::UpdateView() {
    int w = 0, h = 0;
    ClientSize(w, h);
    viewWidth_ = w;
    viewHeight_ = h;
    buffer_.FreeBits();
    buffer_.flags = 1;
    buffer_.Create(w, h);
    if (root_) display_.SetCamera(root_->FrameRect(), w, h, scaleMode);
    display_.InvalidateAll();
}

void SPlayer::Repaint() {
    display_.InvalidateAll();
    UpdateScreen();
}

void SPlayer::UpdateScreen() {
    int w = 0, h = 0;
    ClientSize(w, h);
    if (w != viewWidth_ || h != viewHeight_ || !buffer_.HasBits()) UpdateView();
    if (!buffer_.HasBits()) return;
    const std::vector<Rect> painted = display_.Draw(buffer_, highQuality);
    if (!painted.empty()) ShowRects(painted);
}

}  // namespace swf
