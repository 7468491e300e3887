#include "swf/native_player.h"

#include <sys/stat.h>

#include <cstdio>
#include <vector>

namespace swf {

CNativePlayer::CNativePlayer(PlayerHost& host) : host_(host) {}

CNativePlayer::~CNativePlayer() {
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
}

void CNativePlayer::OnResize() {
    UpdateView();
    UpdateScreen();
}

void CNativePlayer::ShowRects(const std::vector<Rect>& rects) {
    WindowImage& image = host_.ClientImage();
    for (const Rect& r : rects) {
        Buffer().Blit(image, r.xmin, r.ymin, r.xmax - r.xmin, r.ymax - r.ymin, r.xmin, r.ymin);
        host_.Invalidate(r);
    }
}

bool CNativePlayer::GetURL(const std::string& url) {
    constexpr std::string_view kFile = "file://";
    std::string path = url;
    if (path.compare(0, kFile.size(), kFile) == 0) path.erase(0, kFile.size());
    return StreamLocalFile(path);
}

bool CNativePlayer::StreamLocalFile(const std::string& path) {
    // Only regular files: a device or a pipe never ends.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxStreamedFile) return false;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    StreamInNew(path);
    streaming_ = true;
    std::vector<uint8_t> block(65536);
    int64_t total = 0;
    while (total < kMaxStreamedFile) {
        const size_t n = std::fread(block.data(), 1, block.size(), f);
        if (n == 0) break;
        total += static_cast<int64_t>(n);
        StreamInWrite(block.data(), n);
    }
    std::fclose(f);
    CloseStream();
    return true;
}

void CNativePlayer::CloseStream() {
    if (!streaming_) return;
    streaming_ = false;
    StreamInDestroy();
}

bool CNativePlayer::PostURL(const std::string& url, const std::string& data) {
    (void)url;
    (void)data;
    return false;
}

}  // namespace swf
