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
    // Show commands of the window: 3 maximised, 9 restored.
    virtual void ShowCommand(int command) { (void)command; }
    virtual void SetCursor(int type) { (void)type; }
    // A menu item of the player window: greyed when not enabled, checked.
    virtual void SetMenuItem(int id, bool enabled, bool checked) { (void)id, (void)enabled, (void)checked; }
    // The text of a Trace action; a window shows none.
    virtual void Trace(const std::string& text) { (void)text; }
    // A note of the player's own about the movie (a file it refused to
    // load): no trace of the movie's; a window shows none.
    virtual void Note(const std::string& text) { (void)text; }
    // The movie quits: the window is destroyed.
    virtual void DestroyWindow() {}
};

// The player menu's items.
constexpr int kMenuNoScale = 32773;
constexpr int kMenuShowAll = 32774;
constexpr int kMenuZoomIn = 32775;
constexpr int kMenuZoomOut = 32776;
constexpr int kMenuHighQuality = 32778;
constexpr int kMenuPlay = 32779;
constexpr int kMenuRewind = 32780;
constexpr int kMenuForward = 32781;
constexpr int kMenuBack = 32782;
constexpr int kMenuLoop = 32783;

// Show commands.
constexpr int kShowMaximized = 3;
constexpr int kShowRestore = 9;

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
    // The movie's own requests later read only from its folder and below.
    bool GetURL(const std::string& url);
    bool StreamLocalFile(const std::string& path);
    // The same for any request; the stream is complete when it returns.
    bool StreamLocalFile(const std::string& path, const std::string& url, const LoadRequest* request);
    void CloseStream();
    // Posting has no server here: the request is refused.
    bool PostURL(const std::string& url, const std::string& data);
    // A URL as a local path: "file://" names one, a relative URL is taken
    // from the first movie's folder; other schemes name none ("").
    std::string LocalPath(const std::string& url) const;
    // The folder of the first movie, the only one (with those below it)
    // that the movies' own requests read from; "" when the first movie came
    // from no file.
    std::string MovieFolder() const;

protected:
    void ClientSize(int& width, int& height) override { host_.ClientSize(width, height); }
    void ShowRects(const std::vector<Rect>& rects) override;
    void ResizeWindow(int width, int height) override;
    void PlatformGetURL(const std::string& url, const std::string& target, const LoadRequest* request) override;
    void HandleFSCommand(const std::string& command, const std::string& argument) override;
    void SetCursorType(int type) override { host_.SetCursor(type); }
    void TraceAction(const std::string& text) override { host_.Trace(text); }
    void UpdateMenu(const MenuState& state) override;

private:
    // The first movie's URL as a path: no "file://", no query.
    std::string FirstMoviePath() const;
    // Streams an open file (closed here) for the request, or as the root
    // movie without one.
    bool StreamOpenFile(int fd, const std::string& url, const LoadRequest* request);

    PlayerHost& host_;
    bool streaming_ = false;
};

}  // namespace swf
