// The player control: the one door between the program and the movie
// player. A reference-counted object with a fixed table of operations
// (IFlashControl), made by CreateFlashControl. It owns the player and the
// player's window, and turns the window's messages into player calls.
//
// Messages reach the control as neutral records (PlayerMessage) with the
// classic message numbers, so that the whole message table runs without a
// display; the desktop's player window fills them in from its events.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "swf/headless_host.h"
#include "swf/native_player.h"

class CDC;

// Status codes of the control's operations: 0 success, negative failure.
using ControlStatus = int32_t;
constexpr ControlStatus kControlOk = 0;
constexpr ControlStatus kControlNotImplemented = static_cast<int32_t>(0x80004001);
constexpr ControlStatus kControlNoInterface = static_cast<int32_t>(0x80004002);
constexpr ControlStatus kControlInvalidArgument = static_cast<int32_t>(0x80070057);
constexpr ControlStatus kControlUnexpected = static_cast<int32_t>(0x8000FFFF);
// A key press the player saw; the window still turns it into characters.
constexpr ControlStatus kControlKeyPassOn = static_cast<int32_t>(0x80070006);

// A 16-byte interface identifier.
using InterfaceId = std::array<uint8_t, 16>;
extern const InterfaceId kIidUnknown;
extern const InterfaceId kIidFlashControl;

// Message numbers of the player window.
enum PlayerMessageId : uint32_t {
    kMsgDestroy = 2,
    kMsgSize = 5,
    kMsgPaint = 15,
    kMsgClose = 16,
    kMsgSetCursor = 32,
    kMsgKeyDown = 256,
    kMsgChar = 258,
    kMsgCommand = 273,
    kMsgTimer = 275,
    kMsgMouseMove = 512,
    kMsgLButtonDown = 513,
    kMsgLButtonUp = 514,
    kMsgRButtonDown = 516,
    kMsgMouseLeave = 675,  // wParam: kMouseLeftDown while the button is held
    kMsgQueryNewPalette = 783,
    kMsgPaletteChanged = 785,
    kMsgStreamNew = 1024,
    kMsgStreamWrite = 1025,
    kMsgStreamDestroy = 1026,
};

// Virtual-key codes the player knows.
enum PlayerVirtualKey : uint32_t {
    kVkBack = 0x08,
    kVkTab = 0x09,
    kVkReturn = 0x0D,
    kVkEscape = 0x1B,
    kVkPrior = 0x21,
    kVkNext = 0x22,
    kVkEnd = 0x23,
    kVkHome = 0x24,
    kVkLeft = 0x25,
    kVkUp = 0x26,
    kVkRight = 0x27,
    kVkDown = 0x28,
    kVkInsert = 0x2D,
    kVkDelete = 0x2E,
};

// Edit commands of the player window (the low word of wParam).
enum PlayerEditCommand : uint32_t {
    kPlayerCmdSelectAll = 0x8011,
    kPlayerCmdCut = 0x8012,
    kPlayerCmdCopy = 0x8013,
    kPlayerCmdPaste = 0x8014,
    kPlayerCmdClear = 0x8015,
};

// Bits of PlayerMessage::keyState.
constexpr int kKeyStateShift = 1;
constexpr int kKeyStateControl = 2;
// The mouse-move flag of a held left button (wParam).
constexpr uintptr_t kMouseLeftDown = 1;
// The hit-test code of the client area (low word of a set-cursor lParam).
constexpr int kHitClient = 1;

// One message of the player window. Mouse messages carry x in the low and
// y in the high 16 bits of lParam; key messages the virtual key in wParam
// and the Shift and Control state as it was when the key went down.
struct PlayerMessage {
    uint32_t message = 0;
    int keyState = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
};
// lParam of a mouse message.
constexpr intptr_t MousePosition(int x, int y) {
    return static_cast<intptr_t>((static_cast<uint32_t>(y & 0xFFFF) << 16) | static_cast<uint32_t>(x & 0xFFFF));
}

// Stream messages: a source delivering a movie later or from another
// thread. Both are allocated with new by the sender and freed by the
// control: the block when it was written (1025), the source when its
// stream ends (1026).
struct PlayerStreamSource {
    std::string url;
    swf::PlayerStream* stream = nullptr;  // set by the open message (1024)
};
struct PlayerStreamBlock {
    uint8_t data[1024] = {};
    uint32_t length = 0;
};

// The movie's frame as GetMovieInfo reports it.
struct MovieInfo {
    int32_t hasMovie = 0;
    int32_t xmin = 0;
    int32_t ymin = 0;
    int32_t xmax = 0;
    int32_t ymax = 0;
};

// Show commands of the player window.
constexpr int kShowHide = 0;
constexpr int kShowShow = 5;

// Receives the messages of a player window.
class PlayerMessageSink {
public:
    virtual ~PlayerMessageSink() = default;
    virtual ControlStatus HandleMessage(const PlayerMessage& message) = 0;
};

// A player window: a host of the player that also moves, enables, takes
// the keyboard focus and the mouse capture. Destroying the object destroys
// the window. A window that goes away by itself (its parent closed, or
// the movie quit: DestroyWindow) sends kMsgDestroy to its sink, which then
// forgets it.
class PlayerWindow : public swf::PlayerHost {
public:
    virtual void Move(int x, int y, int width, int height, bool repaint) = 0;
    virtual void Enable(bool on) = 0;
    virtual bool IsVisible() const = 0;
    virtual bool IsEnabled() const = 0;
    virtual void TakeFocus() = 0;
    virtual void CaptureMouse() = 0;
    virtual void ReleaseMouse() = 0;
    // The window's pending repaint is dropped (what it shows was drawn).
    virtual void Validate() {}
};

// Makes the player windows. The installed factory of the desktop makes
// them on the active design view; the default one makes windows in memory.
class PlayerWindowFactory {
public:
    virtual ~PlayerWindowFactory() = default;
    // A hidden window at (20, 20), 200 x 200, titled "Flasky", whose
    // messages go to the sink; null when none can be made.
    virtual std::unique_ptr<PlayerWindow> Create(PlayerMessageSink& sink, void* parent) = 0;
};
PlayerWindowFactory& GetPlayerWindowFactory();
// Installs a factory (null: the default one again). Answers the previous one.
PlayerWindowFactory* SetPlayerWindowFactory(PlayerWindowFactory* factory);

// The window of the default factory: a client image in memory; timers,
// show commands, cursors and focus are recorded.
class HeadlessPlayerWindow : public PlayerWindow {
public:
    explicit HeadlessPlayerWindow(PlayerMessageSink& sink) : sink_(sink) {}
    void SetTimer(int id, int periodMs) override { host.SetTimer(id, periodMs); }
    void KillTimer(int id) override { host.KillTimer(id); }
    void Invalidate(const swf::Rect& pixels) override { host.Invalidate(pixels); }
    void ClientSize(int& width, int& height) override { host.ClientSize(width, height); }
    void Resize(int width, int height) override { host.Resize(width, height); }
    void Show(bool visible) override { host.Show(visible); }
    swf::WindowImage& ClientImage() override { return host.ClientImage(); }
    void ShowCommand(int command) override { host.ShowCommand(command); }
    void SetCursor(int type) override { host.SetCursor(type); }
    void SetMenuItem(int id, bool enabled, bool checked) override { host.SetMenuItem(id, enabled, checked); }
    // In memory the window goes at once: the sink deletes it, and nothing
    // of it is touched afterwards.
    void DestroyWindow() override;
    void Move(int x, int y, int width, int height, bool repaint) override;
    void Enable(bool on) override { enabled = on; }
    bool IsVisible() const override { return host.visible; }
    bool IsEnabled() const override { return enabled; }
    void TakeFocus() override { focused = true; }
    void CaptureMouse() override { captured = true; }
    void ReleaseMouse() override { captured = false; }
    void Validate() override { ++validations; }
    PlayerMessageSink& Sink() { return sink_; }

    swf::HeadlessHost host{200, 200};
    int x = 20;
    int y = 20;
    bool enabled = true;
    bool focused = false;
    bool captured = false;
    int validations = 0;

private:
    PlayerMessageSink& sink_;
};

// The control's operations, in their table order.
class IFlashControl {
public:
    virtual ControlStatus QueryInterface(const InterfaceId& id, void** out) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;
    // Makes the player window (once; a second call answers 0 and makes
    // nothing). parent: the window it is a child of (the factory's sense).
    virtual ControlStatus CreatePlayerWindow(void* parent, void* instance, int useFrameworkProcedure) = 0;
    // Paints the movie's frame into the context at its logical (0, 0).
    virtual ControlStatus Draw(CDC* dc) = 0;
    virtual ControlStatus DestroyPlayerWindow() = 0;
    virtual ControlStatus MovePlayerWindow(int x, int y, int width, int height, int repaint) = 0;
    // Shows the window and runs the player's timers (non-zero command), or
    // hides it and stops them (0); the movie keeps its own playing state.
    virtual ControlStatus Show(int command) = 0;
    virtual ControlStatus LoadMovie(const std::string& path, int reserved) = 0;
    virtual ControlStatus GetMovieInfo(MovieInfo* info) = 0;
    // 0 play, 1 stop, 2 the root movie played from its start, 3 it stops.
    virtual ControlStatus Control(int code) = 0;
    virtual ControlStatus GetPlayerWindow(PlayerWindow** out) = 0;
    virtual ControlStatus HandleMessage(const PlayerMessage& message) = 0;

    // The player itself (for tests and the desktop's checks).
    virtual swf::CNativePlayer& Player() = 0;

protected:
    ~IFlashControl() = default;
};

// A new control with one reference; null when it cannot be made.
IFlashControl* CreateFlashControl();
// The period of the frame timer for the player's movie, in ms: half the
// movie's frame period, from 8 to 100.
int FrameTimerPeriod(swf::SPlayer& player);
// The player's key code of a virtual key (1 to 19), 0 for none.
int PlayerKeyOfVirtualKey(uint32_t virtualKey);
