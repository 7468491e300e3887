/*
 * Runs the player core over a host window: timer ticks drive frames and the caret, painted
 * rectangles are copied to the client image, and movie commands become host calls. Local files go
 * through StreamOpenFile in blocks, either as the root movie or into a request's own stream. The
 * first movie's URL decides how relative URLs resolve and which folder later requests are held to.
 * The host is kept by reference and must outlive the player, whose destructor still calls it.
 */
#include "swf/native_player.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <string_view>
#include <vector>

#include "platform/file_beneath.h"

namespace swf {

namespace {

constexpr std::string_view kFileScheme = "file://";

// "file://" in any case of letters.
bool StartsWithFileScheme(std::string_view url) {
    // The length test comes first because std::equal reads as many characters of url as the scheme
    // has. The cast is needed since tolower is undefined for negative char values.
    return url.size() >= kFileScheme.size() &&
           std::equal(kFileScheme.begin(), kFileScheme.end(), url.begin(),
                      [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

}  // namespace

CNativePlayer::CNativePlayer(PlayerHost& host) : host_(host) {}

CNativePlayer::~CNativePlayer() {
    // Both timers are killed even when Start never ran, so a host must accept an id that was not
    // armed.
    host_.KillTimer(kFrameTimerId);
    host_.KillTimer(kCursorTimerId);
}

void CNativePlayer::Start() {
    host_.SetTimer(kFrameTimerId, kFrameTimerPeriod);
    host_.SetTimer(kCursorTimerId, kCursorTimerPeriod);
    host_.Show(true);
}

void CNativePlayer::OnTimer(int id) {
    if (id == kFrameTimerId) DoFrame();
    if (id == kCursorTimerId) BlinkCaret();
}

void CNativePlayer::OnResize() {
    UpdateView();
    UpdateScreen();
}

void CNativePlayer::ShowRects(const std::vector<Rect>& rects) {
    WindowImage& image = host_.ClientImage();
    for (const Rect& r : rects) {
        // Source and destination positions are the same, and xmax and ymax are exclusive. The copy
        // precedes Invalidate so that a host repainting at once finds the new pixels.
        Buffer().Blit(image, r.xmin, r.ymin, r.xmax - r.xmin, r.ymax - r.ymin, r.xmin, r.ymin);
        host_.Invalidate(r);
    }
}

bool CNativePlayer::GetURL(const std::string& url) {
    std::string path = url;
    if (StartsWithFileScheme(path)) path.erase(0, kFileScheme.size());
    return StreamLocalFile(path);
}

bool CNativePlayer::StreamLocalFile(const std::string& path) { return StreamLocalFile(path, path, nullptr); }

bool CNativePlayer::StreamLocalFile(const std::string& path, const std::string& url, const LoadRequest* request) {
    // Only regular files: a device or a pipe never ends.
    const int fd = OpenRegularFile(path);
    // StreamOpenFile takes over the descriptor and closes it whether it succeeds or not, so
    // nothing is closed here.
    return fd >= 0 && StreamOpenFile(fd, url, request);
}

bool CNativePlayer::StreamOpenFile(int fd, const std::string& url, const LoadRequest* request) {
    struct stat st {};
    // The size is tested before the core hears of a stream, so a false result means that no stream
    // was begun.
    if (::fstat(fd, &st) != 0 || st.st_size > kMaxStreamedFile) {
        ::close(fd);
        return false;
    }
    PlayerStream* stream = request ? SPlayer::StreamInNew(url, request) : nullptr;
    if (!request) SPlayer::StreamInNew(url);
    streaming_ = !request;
    std::vector<uint8_t> block(65536);
    int64_t total = 0;
    // The total is counted again because a file can grow after fstat. The test precedes the read,
    // so the limit can be passed by less than one block.
    while (total < kMaxStreamedFile) {
        const ssize_t n = ::read(fd, block.data(), block.size());
        // A read interrupted by a signal has delivered nothing and is simply repeated; 0 is the
        // end of the file.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        total += n;
        if (request) {
            // A negative result stops the reading for a request, but the stream is still destroyed
            // below.
            if (SPlayer::StreamInWrite(stream, block.data(), static_cast<size_t>(n)) < 0) break;
        } else {
            SPlayer::StreamInWrite(block.data(), static_cast<size_t>(n));
        }
    }
    ::close(fd);
    if (request) {
        SPlayer::StreamInDestroy(stream);
    } else {
        CloseStream();
    }
    return true;
}

std::string CNativePlayer::FirstMoviePath() const {
    std::string first = FirstMovieUrl();
    if (const size_t q = first.find('?'); q != std::string::npos) first.erase(q);
    if (StartsWithFileScheme(first)) first.erase(0, kFileScheme.size());
    return first;
}

std::string CNativePlayer::MovieFolder() const {
    const std::string first = FirstMoviePath();
    if (first.empty()) return {};
    // "/m/a.swf" gives "/m", "/a.swf" gives "/", and a bare "a.swf" gives ".", the current folder.
    const size_t cut = first.rfind('/');
    if (cut == std::string::npos) return ".";
    return cut == 0 ? "/" : first.substr(0, cut);
}

std::string CNativePlayer::LocalPath(const std::string& url) const {
    std::string rest = url;
    const size_t q = rest.find('?');
    if (q != std::string::npos) rest.erase(q);
    if (StartsWithFileScheme(rest)) return rest.substr(kFileScheme.size());
    const size_t colon = rest.find(':');
    const size_t slash = rest.find('/');
    if (colon != std::string::npos && (slash == std::string::npos || colon < slash)) return {};  // another scheme
    if (!rest.empty() && rest[0] == '/') return rest;
    // Relative: from the first movie's folder, each "../" one folder up.
    std::string base = FirstMoviePath();
    const size_t cut = base.rfind('/');
    base = cut == std::string::npos ? std::string() : base.substr(0, cut + 1);
    // base ends in a slash, so the search for the parent starts one character before it: "/m/sub/"
    // with "../a.swf" becomes "/m/" and then "/m/a.swf". At "/" further "../" are dropped. A
    // relative base can run empty, and the remaining "../" then stay in the result. Only leading
    // "../" are resolved here.
    while (rest.compare(0, 3, "../") == 0 && !base.empty()) {
        rest.erase(0, 3);
        const size_t up = base.find_last_of('/', base.size() >= 2 ? base.size() - 2 : 0);
        base = up == std::string::npos ? std::string() : base.substr(0, up + 1);
    }
    return base + rest;
}

void CNativePlayer::PlatformGetURL(const std::string& url, const std::string& target, const LoadRequest* request) {
    (void)target;
    if (!request) return;  // no browser here
    const std::string path = LocalPath(url);
    if (path.empty()) return;
    // The movie the user opens comes from wherever the user keeps it.
    if (OpeningFirstMovie()) {
        StreamLocalFile(path, url, request);
        return;
    }
    // What a movie asks for comes from the first movie's folder or below
    // it: a design passed on must not show its reader's other files.
    int fd = -1;
    // The descriptor is passed on instead of the path being opened a second time, so the file
    // streamed is the one that the folder check let through.
    switch (OpenRegularFileBeneath(MovieFolder(), path, &fd)) {
        case BeneathOpen::kOpened: StreamOpenFile(fd, url, request); break;
        case BeneathOpen::kOutside:
            host_.Note("refused to load \"" + url + "\": it lies outside the movie's folder");
            break;
        case BeneathOpen::kNotRegular: host_.Note("refused to load \"" + url + "\": it is not a file"); break;
        case BeneathOpen::kMissing: break;  // nothing there: nothing happens
    }
}

void CNativePlayer::ResizeWindow(int width, int height) {
    // A size with a zero or negative side is ignored, and the window stays as it is.
    if (width > 0 && height > 0) host_.Resize(width, height);
}

namespace {

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A number is true when not 0; other words when "true" or "yes".
bool Truth(const std::string& argument) {
    double v = 0;
    if (ParseNumber(argument, v)) return v != 0;
    const std::string a = Lower(argument);
    return a == "true" || a == "yes";
}

}  // namespace

void CNativePlayer::HandleFSCommand(const std::string& command, const std::string& argument) {
    // Command words match in any case of letters, and an unknown word does nothing.
    const std::string c = Lower(command);
    if (c == "quit") {
        Stop();
        host_.DestroyWindow();
    } else if (c == "fullscreen") {
        host_.ShowCommand(Truth(argument) ? kShowMaximized : kShowRestore);
    } else if (c == "allowscale") {
        scaleMode = Truth(argument) ? 0 : 3;
        UpdateView();
    } else if (c == "showmenu") {
        menuFlag = Truth(argument);
    }
    // "exec" starts nothing: a movie does not run programs.
}

void CNativePlayer::UpdateMenu(const MenuState& m) {
    // Entries 0 and 3 to 8 of w enable items, and entries 9 to 13 check them. w[0] enables three
    // items together, while high quality is enabled whatever the state.
    const auto& w = m.w;
    host_.SetMenuItem(kMenuNoScale, w[0], w[9]);
    host_.SetMenuItem(kMenuShowAll, w[0], w[10]);
    host_.SetMenuItem(kMenuZoomIn, w[0], false);
    host_.SetMenuItem(kMenuZoomOut, w[3], false);
    host_.SetMenuItem(kMenuHighQuality, true, w[11]);
    host_.SetMenuItem(kMenuPlay, w[4], w[13]);
    host_.SetMenuItem(kMenuRewind, w[5], false);
    host_.SetMenuItem(kMenuForward, w[6], false);
    host_.SetMenuItem(kMenuBack, w[7], false);
    host_.SetMenuItem(kMenuLoop, w[8], w[12]);
}

void CNativePlayer::CloseStream() {
    if (!streaming_) return;
    // The flag is cleared before the stream is ended, so a repeated call, or one made from within
    // StreamInDestroy, returns at once.
    streaming_ = false;
    StreamInDestroy();
}

bool CNativePlayer::PostURL(const std::string& url, const std::string& data) {
    (void)url;
    (void)data;
    return false;
}

}  // namespace swf
