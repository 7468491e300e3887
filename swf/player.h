// The player core: the level-0 movie and its display list, the frame clock,
// the off-screen bit buffer, and the stream the root movie arrives on.
// Platform operations (timers, invalidation, the client area) are virtual;
// the native player implements them over a host window.
#pragma once

#include <cstdint>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "swf/action_values.h"
#include "swf/bit_buffer.h"
#include "swf/display_list.h"
#include "swf/edit_text.h"
#include "swf/timeline.h"

namespace swf {

// The largest local file a movie stream takes.
constexpr int64_t kMaxStreamedFile = 64 * 1024 * 1024;

// Limits of the action interpreter and of what movies can make.
constexpr int kMaxActionsPerRun = 200000;
constexpr int kMaxRunLevels = 256;
constexpr size_t kMaxPendingUrls = 32;
constexpr size_t kMaxValueStack = 4096;
constexpr size_t kMaxVariableBytes = 16 * 1024 * 1024;
constexpr size_t kMaxVariablesStream = 1024 * 1024;
constexpr int kMaxLevels = 64;

// GetURL2 flags.
constexpr int kUrlLoadVariables = 0x80;
constexpr int kUrlSpriteTarget = 0x40;

// Where a requested stream goes: a level, a sprite path from the main
// root, or the variables of either.
struct LoadRequest {
    int level = -1;
    std::string path;
    bool variables = false;
};

// A stream of data arriving for the player.
struct PlayerStream {
    std::string url;
    Timeline* timeline = nullptr;  // the movie being fed (null: dropped)
    bool firstRoot = false;        // the first movie: the window takes its size
    bool variables = false;
    bool resized = false;
    LoadRequest request;
    std::string variableData;
};

// A request made by actions, sent once the actions have run.
struct PendingUrl {
    std::string url;
    std::string target;
    std::string post;
    int flags = 0;
};

// The menu state of a player: each word 0 or 1.
struct MenuState {
    int32_t w[14] = {};
};

class SPlayer : public EditTextHost {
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

    // ---- streams of any target; request null: the root movie
    PlayerStream* StreamInNew(const std::string& url, const LoadRequest* request);
    // -1 when the stream's data are dropped, else count.
    int StreamInWrite(PlayerStream* stream, const uint8_t* bytes, size_t count);
    void StreamInDestroy(PlayerStream* stream);

    // ---- levels
    Timeline* FindLevel(int n);
    // Level n, made when missing; reset unless keep.
    Timeline* GetLevel(int n, bool keep);
    void UnloadLevel(int n);
    // Sets "$version" on a level's timeline, without notification.
    static void SetVersion(Timeline* t);
    void UnloadAll();

    // ---- actions
    // The path of a sprite or level root ("/", "_level2", "/a/b").
    std::string TargetPath(Timeline* t);
    // A sprite path from a timeline (null: the level 0 root); null when it
    // names nothing.
    Timeline* ResolveSprite(Timeline* from, std::string_view path);
    // A frame reference ("[path:]frame", a 1-based number or a label).
    bool ResolveFrame(Timeline* from, std::string_view ref, Timeline*& target, int& frame);
    // Variables by path ("path:name" or "name").
    bool GetVariable(Timeline* from, std::string_view path, std::string& value);
    void SetVariable(Timeline* from, std::string_view path, std::string_view value);
    std::string GetProperty(Timeline* t, int index);
    void SetProperty(Timeline* t, int index, std::string_view value);
    // Runs the DoAction lists of a frame of a timeline at once.
    void CallFrame(Timeline* t, int frame);
    bool Aborted() const { return abort_; }
    const std::vector<std::string>& ValueStack() const { return stack_; }
    // A shift-register random number below n (0 when n <= 0); the state
    // advances on every call.
    static int RandomInt(int n);
    static uint32_t RandomState();

    // ---- URLs
    void GetURLRequest(const std::string& url, const std::string& target, const std::string& post, int flags);
    void LoadInto(const std::string& url, int level, const std::string& post, const std::string& target, int flags);
    void SendRequest(const std::string& url, const std::string& target, const std::string& post,
                     const LoadRequest* request);
    const std::string& FirstMovieUrl() const { return firstUrl_; }

    // ---- commands
    void OpenMovie(const std::string& path);
    void TogglePlay();
    void Rewind();
    void StepForward();
    void StepBack();
    void ToggleLoop();
    void ToggleQuality();
    void ZoomIn() { Zoom(0x8000, nullptr); }
    void ZoomInAt(int x, int y) {
        const Point p{x, y};
        Zoom(0x8000, &p);
    }
    void ZoomOut() { Zoom(0x20000, nullptr); }
    MenuState GetMenuState();
    int GetPopupMenuKind();
    int GetCursorType();

    // ---- view
    // The part of the movie shown, in twips (empty: the whole frame).
    const Rect& ZoomRectangle() const { return zoom_; }
    void ZoomRect(int64_t w, int64_t h, int64_t cx, int64_t cy);
    void Zoom(Fixed factor, const Point* point);
    void ZoomPercent(int p);
    void SetZoomRect(int l, int t, int r, int b);
    void ClearZoom();
    void ToggleActualSize();
    void ScrollBy(int dx, int dy, bool percent);
    // The movie rectangle (twips) the window shows.
    Rect VisibleRect();

    // ---- mouse (pixels of the window)
    void MouseMove(int x, int y, bool down);
    void MouseDown(int x, int y);
    void MouseUp(int x, int y);
    // The mouse left the window; released: its button is up.
    void MouseLeave(bool released);
    // The mouse state: -1 outside, 0 up, 1 down.
    int MouseState() const { return mouseState_; }
    // Where the mouse was last seen inside the window (pixels).
    Point MousePoint() const { return mouse_; }
    bool Panning() const { return panning_; }

    // ---- keys and focus
    // A key (player key codes 1 to 19, characters otherwise) with the
    // modifier bits; false when nothing took it.
    bool HandleKey(int key, int modifiers);
    // A typed UTF-8 text, character by character (those without a
    // Windows-1252 form are dropped).
    void TypeText(std::string_view utf8);
    DisplayObject* FocusedButton() const { return focusButton_; }
    DisplayObject* FocusedField() const { return focusField_; }
    EditText* FocusedEditText() const { return DisplayList::FieldOf(focusField_); }
    // Select all, copy, cut, paste and clear of the focused field (each 0 or 1).
    std::array<int, 5> GetEditMenuState() const;
    // The caret timer: the caret shows and hides.
    void BlinkCaret();
    bool CaretOn() const { return caretOn_; }
    // The built-in font movie: true once loaded; a failure is not retried.
    bool LoadFontMovie();
    Timeline* FontTimeline() { return fontState_ == 1 ? fontMovie_.get() : nullptr; }

    // ---- text fields (their host)
    Timeline* FontMovie() override { return LoadFontMovie() ? fontMovie_.get() : nullptr; }
    Timeline* VariableOwner(Timeline* from, std::string_view path, std::string& name) override;
    bool IsFocusedField(const DisplayObject* object) const override { return object && object == focusField_; }
    bool CaretShown() const override { return caretOn_; }
    std::u16string ClipboardText() override;
    void SetClipboardText(const std::u16string& text) override;
    uint64_t Milliseconds() override { return Now(); }
    void FieldPlaced(DisplayObject* object, EditText& field) override;

    // ---- dragging (started and ended by actions)
    void UpdateDrag(Point pixel);
    Timeline* DragTarget() const { return drag_; }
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
    // Recomputes the camera for the client size; mode 1 then updates the
    // screen, mode 2 repaints everything, mode 0 does nothing more.
    void UpdateView(int mode = 2);
    void Repaint();
    // Makes the bit buffer when it has none (the client size; the movie
    // frame's pixels when the client has no width) and, with draw, paints
    // what changed. False when there is nothing to make it for.
    bool EnsureBuffer(bool draw);
    // Frees the buffer's bits; the whole window is painted again later.
    void FreeBuffer();

    // ---- settings
    bool highQuality = true;
    bool autoQuality = false;
    bool bestQuality = false;
    int scaleMode = 0;
    bool focusRect = true;
    int soundBufferTime = 5;
    bool menuFlag = true;

    Timeline* Root() { return root_.get(); }
    DisplayList& Display() { return display_; }
    CBitBuffer& Buffer() { return buffer_; }
    uint64_t NextFrameTime() const { return nextFrameTime_; }
    int StepCount() const { return steps_; }

protected:
    // ---- platform operations
    virtual void ClientSize(int& width, int& height) = 0;
    virtual void ResizeWindow(int width, int height) { (void)width, (void)height; }
    // A request for a URL; the platform streams what it opens.
    virtual void PlatformGetURL(const std::string& url, const std::string& target, const LoadRequest* request) {
        (void)url, (void)target, (void)request;
    }
    virtual void PlatformPostURL(const std::string& url, const std::string& target, const std::string& data,
                                 const LoadRequest* request) {
        (void)url, (void)target, (void)data, (void)request;
    }
    virtual void HandleFSCommand(const std::string& command, const std::string& argument) {
        (void)command, (void)argument;
    }
    virtual void UpdateMenu(const MenuState& state) { (void)state; }
    virtual void SetCursorType(int type) { (void)type; }
    // The painted rectangles of the bit buffer reach the screen.
    virtual void ShowRects(const std::vector<Rect>& rects) { (void)rects; }
    virtual void ArmFrameTimer(int periodMs) { (void)periodMs; }
    // The value of a Trace action, as it stood on the stack. The player
    // drops it; a host may show it.
    virtual void TraceAction(const std::string& text) { (void)text; }
    static uint64_t Now();
    // A request now is the user's opening of a movie (the next stream is the
    // first movie), not one that a movie made.
    bool OpeningFirstMovie() const { return firstStreamIsRoot_; }

private:
    friend class ActionRun;
    void RunActions(Timeline* home, uint32_t pos, uint32_t end, int depth);
    void Push(std::string value);
    std::string Pop();
    void StepLevels();
    void DeleteTimeline(std::unique_ptr<Timeline> t);
    void LoadIntoSprite(PlayerStream& s, const LoadRequest& request);
    void SetQueryVariables(Timeline* t, const std::string& url);
    bool VariablesFit(size_t adding);
    void CommandDone();
    void GotoRootFrame(int frame);
    void ButtonTrack(Point pixel, bool down, bool update);
    struct Focusable {
        DisplayObject* object;
        Rect bounds;
    };
    std::vector<Focusable> FocusableObjects();
    bool IsFocusableField(DisplayObject* o) const;
    void SetButtonFocus(DisplayObject* o);
    void SetFieldFocus(DisplayObject* o);
    void MoveFocus(DisplayObject* to);
    bool FocusKey(int key, int modifiers);
    bool FieldKey(int key, int modifiers);
    void SaveFieldState();
    void ClearSprite(Timeline* sprite);
    // Puts a character in an object's place, depth, matrix, colour, ratio,
    // clip depth and name; the new object or null.
    DisplayObject* ReplaceObject(DisplayObject* o, Character* c);
    void ClampZoomToFrame(Rect& r);
    // Tells the platform the cursor when its type changed.
    void UpdateCursor();

    DisplayList display_;  // before the timelines, which remove their objects when they go
    std::unique_ptr<Timeline> root_;
    std::vector<std::unique_ptr<Timeline>> levels_;   // levels other than 0
    std::vector<std::unique_ptr<Timeline>> loaded_;   // movies loaded into sprites
    std::vector<std::unique_ptr<Timeline>> loaders_;  // variables loaders
    std::vector<std::unique_ptr<PlayerStream>> streams_;
    PlayerStream* rootStream_ = nullptr;
    bool firstStreamIsRoot_ = true;
    bool resizeToMovie_ = false;  // the window takes the size of a movie opened by a command
    std::string firstUrl_;
    std::vector<std::string> stack_;
    std::vector<PendingUrl> pending_;
    int running_ = 0;
    int actionCount_ = 0;
    bool abort_ = false;
    size_t variableBytes_ = 0;
    uint64_t startTime_ = 0;
    Rect zoom_;
    Timeline* drag_ = nullptr;
    bool dragLockCenter_ = false;
    Rect dragConstraint_;
    Point dragOffset_;
    std::string dropTarget_;
    CBitBuffer buffer_;
    uint64_t nextFrameTime_ = 0;
    bool started_ = false;
    int steps_ = 0;
    int viewWidth_ = -1;
    int viewHeight_ = -1;
    int slowFrames_ = 0;
    // Mouse.
    Point mouse_{0, 0};
    int mouseState_ = -1;
    bool panning_ = false;
    Point panStart_{0, 0};
    bool textUnderMouse_ = false;
    int cursor_ = 0;
    // Focus.
    DisplayObject* focusButton_ = nullptr;
    DisplayObject* focusField_ = nullptr;
    bool caretOn_ = false;
    EditTextState fieldState_;
    std::unique_ptr<Timeline> fontMovie_;
    int fontState_ = 0;  // 0 not tried, 1 loaded, 2 failed
};

}  // namespace swf
