/*
 * Wraps a movie player in a reference-counted control whose window comes from a replaceable
 * factory. Window messages travel in through HandleMessage, which turns them into player calls;
 * the player's requests for timers, repaints and cursors travel out through ControlHost to the
 * window, and are dropped while there is none. The control owns the window and the host keeps a
 * plain pointer to it, so the two have to be set and cleared together. The usual order is to
 * create the window, load a movie and then show it, because showing starts the timers only for a
 * movie that was read.
 */
#include "swf/viewer/flash_control.h"

#include <algorithm>
#include <atomic>
#include <new>

#include "graphics/bitmap.h"
#include "graphics/dc.h"

const InterfaceId kIidUnknown = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
const InterfaceId kIidFlashControl = {0x5A, 0x8E, 0x31, 0xD4, 0x6B, 0x02, 0x4F, 0x1C,
                                      0x9A, 0x57, 0x76, 0x65, 0x78, 0x6F, 0x46, 0x43};

// --- Window factory ---

void HeadlessPlayerWindow::Move(int left, int top, int width, int height, bool repaint) {
    // Position stays in this object while the size goes to the host, with negative sizes raised to
    // 0 first. The repaint flag has no effect here.
    x = left;
    y = top;
    host.Resize(std::max(width, 0), std::max(height, 0));
    (void)repaint;
}

// When the sink is a FlashControl, it deletes this window while handling the message. Nothing may
// touch a member after the HandleMessage call, and the caller's pointer is dead once this returns.
void HeadlessPlayerWindow::DestroyWindow() {
    PlayerMessage gone;
    gone.message = kMsgDestroy;
    sink_.HandleMessage(gone);
}

namespace {

class HeadlessPlayerWindowFactory : public PlayerWindowFactory {
public:
    // The window keeps using the sink to report its end, so the sink has to outlive it.
    std::unique_ptr<PlayerWindow> Create(PlayerMessageSink& sink, void* parent) override {
        (void)parent;
        return std::make_unique<HeadlessPlayerWindow>(sink);
    }
};

HeadlessPlayerWindowFactory& DefaultFactory() {
    // Built on the first call and kept until the program ends, so the reference handed out stays
    // valid.
    static HeadlessPlayerWindowFactory factory;
    return factory;
}

// Returns the pointer by reference so that SetPlayerWindowFactory can assign through it. Null
// means that the default factory is in use.
PlayerWindowFactory*& InstalledFactory() {
    static PlayerWindowFactory* factory = nullptr;
    return factory;
}

}  // namespace

PlayerWindowFactory& GetPlayerWindowFactory() {
    PlayerWindowFactory* f = InstalledFactory();
    return f ? *f : DefaultFactory();
}

// Ownership stays with the caller, so the factory must live for as long as it is installed. The
// result is null if the default was in use; passing the result back in restores the earlier state
// either way.
PlayerWindowFactory* SetPlayerWindowFactory(PlayerWindowFactory* factory) {
    PlayerWindowFactory* previous = InstalledFactory();
    InstalledFactory() = factory;
    return previous;
}

// --- Keys ---

int PlayerKeyOfVirtualKey(uint32_t virtualKey) {
    // Index + 1 is the player's key code; 0 stands for no key.
    static constexpr uint32_t kKeys[] = {kVkLeft, kVkRight, kVkHome,   kVkEnd,  kVkInsert, kVkDelete, 0,
                                         kVkBack, 0,        0,         0,       0,         kVkReturn, kVkUp,
                                         kVkDown, kVkPrior, kVkNext,   kVkTab,  kVkEscape};
    // The table has zeros at unused places. Without this test, virtual key 0 would match the first
    // of them at index 6 and come back as key 7, which the clear command uses.
    if (virtualKey == 0) return 0;
    for (size_t i = 0; i < std::size(kKeys); ++i) {
        // For example, kVkReturn stands at index 12 and gives key 13. The zeros leave keys 7 and 9
        // to 12 free for the edit commands in HandleMessage.
        if (kKeys[i] == virtualKey) return static_cast<int>(i) + 1;
    }
    return 0;
}

namespace {

// The player's platform: everything goes to the player window once it
// exists; before that the client area is empty and timers do nothing.
class ControlHost : public swf::PlayerHost {
public:
    void SetTimer(int id, int periodMs) override {
        if (window) window->SetTimer(id, periodMs);
    }
    void KillTimer(int id) override {
        if (window) window->KillTimer(id);
    }
    void Invalidate(const swf::Rect& pixels) override {
        if (window) window->Invalidate(pixels);
    }
    void ClientSize(int& width, int& height) override {
        // Zeroed before the window is asked, so a caller without a window reads 0 by 0. Draw
        // relies on this to fall back to the movie's own size.
        width = height = 0;
        if (window) window->ClientSize(width, height);
    }
    void Resize(int width, int height) override {
        if (window) window->Resize(width, height);
    }
    void Show(bool visible) override {
        if (window) window->Show(visible);
    }
    // A reference cannot be null, so an image of the host's own stands in while there is no
    // window.
    swf::WindowImage& ClientImage() override { return window ? window->ClientImage() : none_; }
    void ShowCommand(int command) override {
        if (window) window->ShowCommand(command);
    }
    void SetCursor(int type) override {
        if (window) window->SetCursor(type);
    }
    void SetMenuItem(int id, bool enabled, bool checked) override {
        if (window) window->SetMenuItem(id, enabled, checked);
    }
    void DestroyWindow() override {
        if (window) window->DestroyWindow();
    }

    // Not owned. FlashControl points it at its window_ and must clear it before that window is
    // deleted.
    PlayerWindow* window = nullptr;

private:
    swf::WindowImage none_;
};

} // namespace

int FrameTimerPeriod(swf::SPlayer& player) {
    // Twice a frame: often enough that no frame waits a whole period
    // longer, and no more, so that a slow movie leaves the program time.
    swf::Timeline* root = player.Root();
    // The default frame period of 83 ms gives 41 before the clamp. A slow movie of 300 ms gives
    // 150, which is cut to 100; without a root the 0 is raised to kFrameTimerPeriod.
    const int period = root ? root->FramePeriod() / 2 : 0;
    return std::clamp(period, swf::kFrameTimerPeriod, 100);
}

namespace {

// A code point as UTF-8.
std::string Utf8Of(uint32_t c) {
    // For example, 0x20AC takes the three-byte branch and becomes E2 82 AC. Values from 0x110000
    // up match no branch and give an empty string.
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x110000) {
        s += static_cast<char>(0xF0 | (c >> 18));
        s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

class FlashControl final : public IFlashControl, public PlayerMessageSink {
public:
    FlashControl() : player_(host_) {}
    ~FlashControl() {
        // The window goes first; the player then finds none.
        StopTimers();
        host_.window = nullptr;
        window_.reset();
    }

    ControlStatus QueryInterface(const InterfaceId& id, void** out) override {
        if (!out) return kControlInvalidArgument;
        // Both ids yield the same pointer. The class has two bases, so the cast settles which
        // one's address goes into the untyped result.
        if (id == kIidUnknown || id == kIidFlashControl) {
            *out = static_cast<IFlashControl*>(this);
            // This reference belongs to the caller, who has to give it back with Release.
            AddRef();
            return kControlOk;
        }
        *out = nullptr;
        return kControlNoInterface;
    }

    uint32_t AddRef() override { return count_.fetch_add(1) + 1; }

    uint32_t Release() override {
        // The count is taken into a local because the object, count_ included, is gone after the
        // delete. A single call can see it reach 0.
        const uint32_t left = count_.fetch_sub(1) - 1;
        if (left == 0) delete this;
        return left;
    }

    ControlStatus CreatePlayerWindow(void* parent, void* instance, int useFrameworkProcedure) override {
        (void)useFrameworkProcedure;
        instance_ = instance;
        // A second call succeeds and keeps the existing window; the factory is not asked again.
        if (window_) return kControlOk;
        std::unique_ptr<PlayerWindow> w = GetPlayerWindowFactory().Create(*this, parent);
        if (!w) return kControlUnexpected;
        w->Show(false);
        window_ = std::move(w);
        host_.window = window_.get();
        return kControlOk;
    }

    ControlStatus Draw(CDC* dc) override {
        if (!dc || !player_.MovieLoaded()) return kControlOk;
        const swf::Rect& f = player_.Root()->FrameRect();
        int w = 0, h = 0;
        host_.ClientSize(w, h);
        // Without a usable client area the size comes from the frame, held in twentieths of a
        // pixel: a width of 1440 gives 72.
        if (w <= 0 || h <= 0) {
            w = (f.xmax - f.xmin) / 20;
            h = (f.ymax - f.ymin) / 20;
        }
        if (w <= 0 || h <= 0 || w > CBitmap::kMaxDimension || h > CBitmap::kMaxDimension) return kControlOk;
        // The whole frame painted afresh into the player's buffer, then
        // copied through a bitmap onto the context.
        player_.Repaint();
        if (!player_.Buffer().HasBits()) return kControlOk;
        const swf::NativeBitmap* bits = player_.Buffer().Bitmap();
        // The player's buffer can be smaller than the client area, so the copy is cut to what the
        // buffer holds.
        w = std::min(w, bits->Width());
        h = std::min(h, bits->Height());
        swf::WindowImage image;
        image.Resize(w, h);
        player_.Buffer().Blit(image, 0, 0, w, h, 0, 0);
        CBitmap bitmap;
        if (!bitmap.Create(w, h)) return kControlOk;
        for (int y = 0; y < h; ++y) {
            uint32_t* row = bitmap.Row(y);
            // Forces the alpha byte to opaque: 0x00112233 becomes 0xFF112233.
            for (int x = 0; x < w; ++x) row[x] = image.Pixel(x, y) | 0xFF000000u;
        }
        bitmap.MarkDirty();
        // Declared after the bitmap, so it is destroyed first and never outlives the pixels it
        // draws from.
        CDC source(&bitmap);
        dc->BitBlt(0, 0, w, h, &source, 0, 0, SRCCOPY);
        return kControlOk;
    }

    ControlStatus DestroyPlayerWindow() override {
        if (!window_) return kControlUnexpected;
        // The timers are stopped through host_.window, so this has to come before the pointer is
        // cleared. The pointer in turn is cleared before the window is deleted, so the player
        // cannot reach a dead one.
        StopTimers();
        host_.window = nullptr;
        window_.reset();
        return kControlOk;
    }

    ControlStatus MovePlayerWindow(int x, int y, int width, int height, int repaint) override {
        if (!window_) return kControlOk;
        window_->Move(x, y, width, height, repaint != 0);
        // The buffer was made for the old size, so it is dropped here just as on kMsgSize.
        player_.FreeBuffer();
        return kControlOk;
    }

    ControlStatus Show(int command) override {
        if (!window_) return kControlOk;
        window_->Show(command != 0);
        // Showing runs the player's timers and hiding stops them; the movie
        // itself is left as it is: one that its own button stopped stays
        // stopped when the window shows again, as when the design's window
        // comes back to the front.
        if (command != 0) {
            // The timers run only for a movie that was read.
            if (player_.MovieLoaded()) {
                // The period is taken from the movie open at this moment; calling Show again picks
                // up the rate of another one.
                host_.SetTimer(swf::kFrameTimerId, FrameTimerPeriod(player_));
                host_.SetTimer(swf::kCursorTimerId, swf::kCursorTimerPeriod);
            }
        } else {
            StopTimers();
        }
        return kControlOk;
    }

    ControlStatus LoadMovie(const std::string& path, int reserved) override {
        (void)reserved;
        // A failed open is not reported in the status, which is kControlOk in both cases. Callers
        // can tell from hasMovie in GetMovieInfo.
        player_.OpenMovie(path);
        // The first frame shows at once, also where no timer ever runs
        // (a print, a rendering).
        if (player_.MovieLoaded()) player_.DoFrame();
        return kControlOk;
    }

    ControlStatus GetMovieInfo(MovieInfo* info) override {
        if (!info) return kControlInvalidArgument;
        swf::Timeline* root = player_.Root();
        const swf::Rect f = root ? root->FrameRect() : swf::Rect{0, 1440, 0, 1440};
        // Only a movie that was read counts: an empty timeline has a frame too.
        info->hasMovie = player_.MovieLoaded() && f.xmax != f.xmin ? 1 : 0;
        info->xmin = f.xmin;
        info->ymin = f.ymin;
        info->xmax = f.xmax;
        info->ymax = f.ymax;
        return kControlOk;
    }

    // Codes 0 and 1 go through the player, while 2 and 3 act on the root timeline directly, 2 with
    // a rewind. Without a root, 2 and 3 do nothing and still succeed.
    ControlStatus Control(int code) override {
        swf::Timeline* root = player_.Root();
        switch (code) {
            case 0: player_.Play(); return kControlOk;
            case 1: player_.Stop(); return kControlOk;
            case 2:
                if (root) root->Play(true);
                return kControlOk;
            case 3:
                if (root) root->Stop();
                return kControlOk;
            default: return kControlInvalidArgument;
        }
    }

    // The pointer is lent: the control keeps ownership, and it goes stale when the window is
    // destroyed. With no window the caller gets null and kControlUnexpected.
    ControlStatus GetPlayerWindow(PlayerWindow** out) override {
        if (!out) return kControlInvalidArgument;
        *out = window_.get();
        return window_ ? kControlOk : kControlUnexpected;
    }

    ControlStatus HandleMessage(const PlayerMessage& m) override;

    swf::CNativePlayer& Player() override { return player_; }

private:
    void StopTimers() {
        host_.KillTimer(swf::kFrameTimerId);
        host_.KillTimer(swf::kCursorTimerId);
    }

    // The pointer position is packed into one value, x in the low 16 bits and y in the next 16:
    // 0x00200010 is x 16, y 32.
    int MouseX(intptr_t lParam) const { return static_cast<int>(static_cast<uint32_t>(lParam) & 0xFFFF); }
    int MouseY(intptr_t lParam) const { return static_cast<int>((static_cast<uint32_t>(lParam) >> 16) & 0xFFFF); }

    // Member order matters: the player is built on the host, so the host has to come first and be
    // destroyed after it.
    ControlHost host_;
    swf::CNativePlayer player_;
    std::unique_ptr<PlayerWindow> window_;
    // Starts at 0; CreateFlashControl adds the first reference.
    std::atomic<uint32_t> count_{0};
    void* instance_ = nullptr;
};


ControlStatus FlashControl::HandleMessage(const PlayerMessage& m) {
    switch (m.message) {
        case kMsgDestroy:
            // The window went away by itself: it is forgotten, the timers
            // with it. The program goes on.
            // A window that reports its end is deleted here and touches
            // nothing of itself afterwards.
            host_.window = nullptr;
            window_.reset();
            return kControlOk;
        case kMsgSize:
            player_.FreeBuffer();
            return kControlOk;
        case kMsgPaint:
            player_.Repaint();
            return kControlOk;
        case kMsgSetCursor:
            // The low word says which part of the window the pointer is over. Outside the client
            // area the cursor is left alone.
            if ((static_cast<uint32_t>(m.lParam) & 0xFFFF) == kHitClient) host_.SetCursor(player_.GetCursorType());
            return kControlOk;
        case kMsgKeyDown: {
            const int key = PlayerKeyOfVirtualKey(static_cast<uint32_t>(m.wParam));
            // Shift counts 1 and Control 2, so both together give 3. The key is passed on
            // afterwards whether or not the player had a code for it.
            const int modifiers = ((m.keyState & kKeyStateShift) ? 1 : 0) | ((m.keyState & kKeyStateControl) ? 2 : 0);
            if (key) player_.HandleKey(key, modifiers);
            return kControlKeyPassOn;
        }
        case kMsgChar: {
            const uint32_t c = static_cast<uint32_t>(m.wParam);
            // Backspace, tab and return arrived as keys.
            if (c == 8 || c == 9 || c == 13 || c == 0) return kControlOk;
            // Plain ASCII goes in as a key code, so 'A' is key 65. Higher code points go in as
            // text: 0xE9 becomes the bytes C3 A9.
            if (c < 0x80) player_.HandleKey(static_cast<int>(c), 0);
            else player_.TypeText(Utf8Of(c));
            return kControlOk;
        }
        case kMsgCommand: {
            int key = 0;
            // The low word carries the command. The keys chosen here are ones that
            // PlayerKeyOfVirtualKey never returns, so a command cannot be mistaken for a key
            // press.
            switch (static_cast<uint32_t>(m.wParam) & 0xFFFF) {
                case kPlayerCmdSelectAll: key = 12; break;
                case kPlayerCmdCut: key = 9; break;
                case kPlayerCmdCopy: key = 10; break;
                case kPlayerCmdPaste: key = 11; break;
                case kPlayerCmdClear: key = 7; break;
                default: break;
            }
            if (key) player_.HandleKey(key, 0);
            return kControlOk;
        }
        case kMsgTimer:
            if (m.wParam == static_cast<uintptr_t>(swf::kFrameTimerId)) {
                player_.DoFrame();
                return kControlOk;
            }
            if (m.wParam == static_cast<uintptr_t>(swf::kCursorTimerId)) {
                player_.BlinkCaret();
                return kControlOk;
            }
            return kControlNotImplemented;
        case kMsgMouseMove:
            player_.MouseMove(MouseX(m.lParam), MouseY(m.lParam), (m.wParam & kMouseLeftDown) != 0);
            return kControlOk;
        case kMsgLButtonDown:
            if (window_) {
                // Capture lets the button's release reach this window even when the pointer has
                // left it by then; kMsgLButtonUp gives it back.
                window_->CaptureMouse();
                window_->TakeFocus();
            }
            player_.MouseDown(MouseX(m.lParam), MouseY(m.lParam));
            return kControlOk;
        case kMsgLButtonUp:
            if (window_) window_->ReleaseMouse();
            player_.MouseUp(MouseX(m.lParam), MouseY(m.lParam));
            return kControlOk;
        case kMsgRButtonDown:
            return kControlOk;
        case kMsgMouseLeave:
            // A button under the pointer goes back to its up state once
            // the pointer has gone.
            player_.MouseLeave((m.wParam & kMouseLeftDown) == 0);
            return kControlOk;
        case kMsgQueryNewPalette:
        case kMsgPaletteChanged:
            // A true-colour display has no palette to realise.
            return kControlOk;
        case kMsgStreamNew: {
            auto* source = reinterpret_cast<PlayerStreamSource*>(m.wParam);
            // The opened stream is stored in the sender's source object, which the later write and
            // destroy messages bring back. The source is still the sender's at this point.
            if (source) source->stream = player_.StreamInNew(source->url, reinterpret_cast<const swf::LoadRequest*>(m.lParam));
            return kControlOk;
        }
        case kMsgStreamWrite: {
            auto* source = reinterpret_cast<PlayerStreamSource*>(m.wParam);
            // Takes ownership of the block, so it is freed on every path, also when no stream was
            // opened. The sender must not use it after this message.
            std::unique_ptr<PlayerStreamBlock> block(reinterpret_cast<PlayerStreamBlock*>(m.lParam));
            if (source && source->stream && block) {
                // The length is capped at the size of the block's array, so a larger value cannot
                // read past it.
                player_.StreamInWrite(source->stream, block->data, std::min<size_t>(block->length, sizeof block->data));
            }
            return kControlOk;
        }
        case kMsgStreamDestroy: {
            // Takes ownership of the source and frees it on leaving. This must be the last message
            // that carries it.
            std::unique_ptr<PlayerStreamSource> source(reinterpret_cast<PlayerStreamSource*>(m.wParam));
            if (source && source->stream) player_.StreamInDestroy(source->stream);
            return kControlOk;
        }
        default:
            return kControlNotImplemented;
    }
}

}  // namespace

IFlashControl* CreateFlashControl() {
    auto* control = new (std::nothrow) FlashControl;
    if (!control) return nullptr;
    // The caller receives the control with a count of 1, and the matching Release deletes it. Null
    // means that memory for it could not be had.
    control->AddRef();
    return control;
}
