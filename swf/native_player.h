// The native player layer: a player core over a host window that gives it
// timers, invalidation, a client size and a client image.
#pragma once

#include <cstdint>
#include <string>

#include "swf/player.h"

namespace swf {

// Timer ids of the player window.
constexpr int kFrameTimerId = 29;
constexpr int kCursorTimerId = 30;
constexpr int kFrameTimerPeriod = 8;
constexpr int kCursorTimerPeriod = 400;

class PlayerHost {
public:
    virtual ~PlayerHost() = default;
    virtual void SetTimer(int id, int periodMs) = 0;
    virtual void KillTimer(int id) = 0;
    virtual void Invalidate(const Rect& pixels) = 0;
    virtual void ClientSize(int& width, int& height) = 0;
    virtual void Resize(int width, int height) = 0;
    virtual void Show(bool visible) = 0;
    virtual WindowImage& ClientImage() = 0;
};

class CNativePlayer : public SPlayer {
public:
    explicit CNativePlayer(PlayerHost& host);
    ~CNativePlayer() override;

    // Arms the timers and shows the window.
    void Start();
    void OnTimer(int id);
    // The window changed size.
    void OnResize();
    // A local file (path or file:// URL) streamed as the root movie; only
    // regular files of at most 64 MiB. False when nothing was streamed.
    bool GetURL(const std::string& url);
    bool StreamLocalFile(const std::string& path);
    void CloseStream();
    // Posting has no server here: the request is refused.
    bool PostURL(const std::string& url, const std::string& data);

protected:
    void ClientSize(int& width, int& height) override { host_.ClientSize(width, height); }
    void ShowRects(const std::vector<Rect>& rects) override;

private:
    PlayerHost& host_;
    bool streaming_ = false;
};

}  // namespace swf
