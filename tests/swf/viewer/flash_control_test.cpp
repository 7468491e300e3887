// The player control without a display: its operations, its message table
// and its lifetime, with windows of the in-memory factory.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "graphics/dc.h"
#include "platform/clock.h"
#include "platform/services.h"
#include "support/swf/action_assembler.h"
#include "support/swf/test_movies.h"
#include "swf/viewer/flash_control.h"

namespace {

namespace fs = std::filesystem;

// Windows of the in-memory kind that count themselves.
struct CountingFactory : PlayerWindowFactory {
    // Counts calls to Create and never goes down, while alive follows the windows' constructors
    // and destructors. The pair lets a test tell a window kept from one destroyed and made again:
    // both have alive at 1, but made would be 2.
    int made = 0;
    int alive = 0;
    struct Window : HeadlessPlayerWindow {
        Window(PlayerMessageSink& sink, int& alive) : HeadlessPlayerWindow(sink), alive_(alive) { ++alive_; }
        ~Window() override { --alive_; }
        // A reference into the factory, so the factory must outlive its windows. The fixture holds
        // to this: TearDown releases the control before the factory member is destroyed.
        int& alive_;
    };
    std::unique_ptr<PlayerWindow> Create(PlayerMessageSink& sink, void*) override {
        ++made;
        return std::make_unique<Window>(sink, alive);
    }
};

class FlashControlTest : public ::testing::Test {
protected:
    // The counting factory is put in place before the control exists, and the one it replaces is
    // kept for TearDown, since the setting outlasts the test.
    void SetUp() override {
        previous_ = SetPlayerWindowFactory(&factory);
        control = CreateFlashControl();
        ASSERT_NE(control, nullptr);
    }
    void TearDown() override {
        // A test that releases the last reference itself sets control to null. Otherwise only the
        // reference from creation may be left, so a result other than 0 means the test's calls did
        // not balance.
        if (control) {
            EXPECT_EQ(control->Release(), 0u);
        }
        SetPlayerWindowFactory(previous_);
        if (!moviePath_.empty()) fs::remove(moviePath_);
    }
    // The example's movie written to a file and opened by the control.
    void LoadExampleMovie() {
        // The process id in the name keeps test processes running at the same time from
        // overwriting each other's file.
        moviePath_ = (fs::temp_directory_path() / ("flash-control-" + std::to_string(::getpid()) + ".swf")).string();
        const auto bytes = swf::gen::MakeTestMovie("flash_viewer").bytes;
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before LoadMovie opens the file.
        std::ofstream(moviePath_, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        ASSERT_EQ(control->LoadMovie(moviePath_, 0), kControlOk);
    }
    // Gives null when there is no window. The cast holds because the factory installed in SetUp
    // makes only windows derived from HeadlessPlayerWindow.
    HeadlessPlayerWindow* Window() {
        PlayerWindow* w = nullptr;
        control->GetPlayerWindow(&w);
        return static_cast<HeadlessPlayerWindow*>(w);
    }
    // Hands the message straight to the control, with no message loop between, so the returned
    // status is the control's own answer.
    ControlStatus Send(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0, int keyState = 0) {
        PlayerMessage m;
        m.message = message;
        m.wParam = wParam;
        m.lParam = lParam;
        m.keyState = keyState;
        return control->HandleMessage(m);
    }
    // Reads a variable of the root timeline. The marker keeps a variable that was never set apart
    // from one that is set but empty, as the text field's is after it is cleared.
    std::string Var(const std::string& name) {
        const std::string* v = control->Player().Root()->GetVariable(name);
        return v ? *v : "<none>";
    }

    // Declared before services, which takes its address, and so destroyed after it. Time moves
    // only when a test advances this clock.
    ManualClock clock;
    ServiceScope services{nullptr, &clock};
    CountingFactory factory;
    IFlashControl* control = nullptr;

private:
    PlayerWindowFactory* previous_ = nullptr;
    std::string moviePath_;
};

TEST_F(FlashControlTest, InterfacesCountAndTheLastReleaseFreesPlayerAndWindow) {
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(control->QueryInterface(kIidUnknown, &out), kControlOk);
    EXPECT_EQ(out, control);
    EXPECT_EQ(control->QueryInterface(kIidFlashControl, &out), kControlOk);
    InterfaceId other = kIidFlashControl;
    // Turns over a single bit of the last byte, so a comparison that stopped short of the full 16
    // bytes would wrongly accept the id.
    other[15] ^= 1;
    EXPECT_EQ(control->QueryInterface(other, &out), kControlNoInterface);
    // The refused query has to overwrite the pointer left by the query before it. It must add no
    // reference either, or the count below would be 5 and not 4.
    EXPECT_EQ(out, nullptr);
    // Two references taken by the queries, one from creation.
    EXPECT_EQ(control->AddRef(), 4u);
    EXPECT_EQ(control->Release(), 3u);
    EXPECT_EQ(control->Release(), 2u);
    EXPECT_EQ(control->Release(), 1u);
    // Made while one reference is left and not destroyed by the test, so the window can only go
    // with the control's last release.
    ASSERT_EQ(control->CreatePlayerWindow(nullptr, nullptr, 0), kControlOk);
    EXPECT_EQ(factory.alive, 1);
    EXPECT_EQ(control->Release(), 0u);  // ASan reports anything left behind
    // Keeps TearDown from releasing a control that is already gone.
    control = nullptr;
    EXPECT_EQ(factory.alive, 0);
}

TEST_F(FlashControlTest, OperationsBeforeAndAfterTheWindowAndTheMovie) {
    // The nines make sure that the zeros checked below were written by the call and not simply
    // left there.
    MovieInfo info{9, 9, 9, 9, 9};
    ASSERT_EQ(control->GetMovieInfo(&info), kControlOk);
    // An empty timeline's frame, but no movie.
    EXPECT_EQ(info.hasMovie, 0);
    EXPECT_EQ(info.xmin, 0);
    EXPECT_EQ(info.ymin, 0);
    EXPECT_EQ(info.xmax, 1440);
    EXPECT_EQ(info.ymax, 1440);
    EXPECT_EQ(control->GetMovieInfo(nullptr), kControlInvalidArgument);

    // A pointer that is not null beforehand shows that the failing call clears it.
    PlayerWindow* none = reinterpret_cast<PlayerWindow*>(1);
    EXPECT_EQ(control->GetPlayerWindow(&none), kControlUnexpected);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(control->DestroyPlayerWindow(), kControlUnexpected);
    EXPECT_EQ(control->Show(kShowShow), kControlOk);  // nothing to show

    ASSERT_EQ(control->CreatePlayerWindow(nullptr, nullptr, 0), kControlOk);
    HeadlessPlayerWindow* w = Window();
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->IsVisible());
    // Asking for a window when there is one succeeds but makes nothing: made stays 1 and the
    // pointer stays the same, so a caller may repeat the request.
    EXPECT_EQ(control->CreatePlayerWindow(nullptr, nullptr, 0), kControlOk);
    EXPECT_EQ(factory.made, 1);
    EXPECT_EQ(Window(), w);

    // Shown without a movie: no timers run.
    control->Show(kShowShow);
    EXPECT_TRUE(w->IsVisible());
    EXPECT_TRUE(w->host.timers.empty());

    LoadExampleMovie();
    ASSERT_EQ(control->GetMovieInfo(&info), kControlOk);
    EXPECT_EQ(info.hasMovie, 1);
    // In twips, 20 to the pixel: 11000 / 20 = 550 wide and 8000 / 20 = 400 high.
    EXPECT_EQ(info.xmax - info.xmin, 11000);
    EXPECT_EQ(info.ymax - info.ymin, 8000);
    control->Show(kShowShow);
    // Keyed by timer id: 29 steps the frames and 30 blinks the caret, as the timer test shows. The
    // same Show call without a movie started neither.
    EXPECT_EQ(w->host.timers, (std::map<int, int>{{29, 41}, {30, 400}}));
    EXPECT_TRUE(control->Player().Playing());
    control->Show(kShowHide);
    EXPECT_FALSE(w->IsVisible());
    EXPECT_TRUE(w->host.timers.empty());
    // Hidden, the movie waits where it is: only the timers stopped.
    EXPECT_TRUE(control->Player().Playing());

    // Of the codes used here, 0 plays while 1 and 3 stop. The codes 4 and -1 are refused, and the
    // movie must still be playing after them, so a refusal changes no state.
    EXPECT_EQ(control->Control(1), kControlOk);
    EXPECT_FALSE(control->Player().Playing());
    EXPECT_EQ(control->Control(0), kControlOk);
    EXPECT_TRUE(control->Player().Playing());
    EXPECT_EQ(control->Control(4), kControlInvalidArgument);
    EXPECT_EQ(control->Control(-1), kControlInvalidArgument);
    EXPECT_TRUE(control->Player().Playing());
    EXPECT_EQ(control->Control(3), kControlOk);
    EXPECT_FALSE(control->Player().Playing());

    control->MovePlayerWindow(15, 20, 100, 60, 1);
    EXPECT_EQ(w->x, 15);
    EXPECT_EQ(w->y, 20);
    int cw = 0, ch = 0;
    w->ClientSize(cw, ch);
    EXPECT_EQ(cw, 100);
    EXPECT_EQ(ch, 60);
    // The movie is loaded and the window has its size, yet the player's buffer has no bits at this
    // point: showing and moving alone have not filled it.
    EXPECT_FALSE(control->Player().Buffer().HasBits());

    EXPECT_EQ(control->DestroyPlayerWindow(), kControlOk);
    EXPECT_EQ(factory.alive, 0);
    EXPECT_EQ(control->GetPlayerWindow(&none), kControlUnexpected);
}

TEST_F(FlashControlTest, TimersStepFramesAndBlinkTheCaretOtherTimersAreNotTheirs) {
    ASSERT_EQ(control->CreatePlayerWindow(nullptr, nullptr, 0), kControlOk);
    control->MovePlayerWindow(0, 0, 550, 400, 1);
    LoadExampleMovie();
    control->Show(kShowShow);
    // One tick goes by before the starting frame is read, so whatever the first tick does to the
    // frame number stays out of the count.
    EXPECT_EQ(Send(kMsgTimer, 29), kControlOk);
    const int first = control->Player().Root()->CurrentFrame();
    for (int i = 0; i < 3; ++i) {
        // The clock must move between ticks for a frame to fall due. Three moves of 100 with a
        // tick after each give exactly three frames, so a tick steps one frame.
        clock.Advance(100);
        EXPECT_EQ(Send(kMsgTimer, 29), kControlOk);
    }
    EXPECT_EQ(control->Player().Root()->CurrentFrame(), first + 3);
    // Compared with its state before the tick, so the test does not depend on whether the caret
    // starts on or off.
    const bool caret = control->Player().CaretOn();
    EXPECT_EQ(Send(kMsgTimer, 30), kControlOk);
    EXPECT_NE(control->Player().CaretOn(), caret);
    EXPECT_EQ(Send(kMsgTimer, 31), kControlNotImplemented);
}

TEST_F(FlashControlTest, KeysCharactersAndEditCommandsReachTheTextField) {
    ASSERT_EQ(control->CreatePlayerWindow(nullptr, nullptr, 0), kControlOk);
    control->MovePlayerWindow(0, 0, 550, 400, 1);
    LoadExampleMovie();
    control->Show(kShowShow);
    Send(kMsgTimer, 29);
    swf::SPlayer& p = control->Player();

    // Tab goes on to the framework (its character follows) and moves the
    // focus forward: the button first; with Shift backward: the field.
    EXPECT_EQ(Send(kMsgKeyDown, kVkTab), kControlKeyPassOn);
    EXPECT_NE(p.FocusedButton(), nullptr);
    // Control is held along with Shift and the move is still backward. Button and field do not
    // hold the focus together: the button loses it as the field takes it.
    EXPECT_EQ(Send(kMsgKeyDown, kVkTab, 0, kKeyStateShift | kKeyStateControl), kControlKeyPassOn);
    EXPECT_EQ(p.FocusedButton(), nullptr);
    ASSERT_NE(p.FocusedField(), nullptr);
    // A key the player does not know still goes on.
    EXPECT_EQ(Send(kMsgKeyDown, 0x70), kControlKeyPassOn);

    // 0xE9 is a letter beyond ASCII. It has to arrive as that one byte and not as the two bytes
    // UTF-8 would need.
    for (uintptr_t c : {uintptr_t{'a'}, uintptr_t{'b'}, uintptr_t{0xE9}}) EXPECT_EQ(Send(kMsgChar, c), kControlOk);
    EXPECT_EQ(Var("answer"), "ab\xE9");  // variables hold Windows-1252 text
    // Backspace, tab and return come as keys, never as characters.
    for (uintptr_t c : {uintptr_t{8}, uintptr_t{9}, uintptr_t{13}}) EXPECT_EQ(Send(kMsgChar, c), kControlOk);
    EXPECT_EQ(Var("answer"), "ab\xE9");
    // Sent as a key this time, backspace does edit: it takes away the last character, here the
    // single byte 0xE9.
    Send(kMsgKeyDown, kVkBack);
    EXPECT_EQ(Var("answer"), "ab");

    // Edit commands: select all then clear; an unknown command does nothing.
    EXPECT_EQ(Send(kMsgCommand, 0x8016), kControlOk);
    EXPECT_EQ(Var("answer"), "ab");
    EXPECT_EQ(Send(kMsgCommand, kPlayerCmdSelectAll), kControlOk);
    EXPECT_EQ(Send(kMsgCommand, kPlayerCmdClear), kControlOk);
    EXPECT_EQ(Var("answer"), "");
}

TEST_F(FlashControlTest, TheKeyTableMapsVirtualKeysToPlayerKeys) {
    // The last three rows are keys without a player key, which map to 0. Among them are the letter
    // A (0x41), since letters reach the field as characters, and 0x70, which the key test sees
    // passed on.
    const std::pair<uint32_t, int> table[] = {
        {kVkLeft, 1},    {kVkRight, 2}, {kVkHome, 3},  {kVkEnd, 4},   {kVkInsert, 5}, {kVkDelete, 6},
        {kVkBack, 8},    {kVkReturn, 13}, {kVkUp, 14}, {kVkDown, 15}, {kVkPrior, 16}, {kVkNext, 17},
        {kVkTab, 18},    {kVkEscape, 19}, {0, 0},      {0x41, 0},     {0x70, 0},
    };
    for (const auto& [vk, key] : table) EXPECT_EQ(PlayerKeyOfVirtualKey(vk), key) << vk;
}

TEST_F(FlashControlTest, AClickOnTheButtonStopsTheMovieAndTakesCaptureAndFocus) {
    ASSERT_EQ(control->CreatePlayerWindow(nullptr, nullptr, 0), kControlOk);
    // At 550 x 400 the window matches the movie, so 20 twips make a pixel. The button at 800, 6400
    // twips then covers 40 to 160 across and 320 to 360 down, and the point 60, 340 lies inside
    // it.
    control->MovePlayerWindow(0, 0, 550, 400, 1);
    LoadExampleMovie();
    control->Show(kShowShow);
    Send(kMsgTimer, 29);
    HeadlessPlayerWindow* w = Window();
    ASSERT_TRUE(control->Player().Playing());
    // The button: 800, 6400 twips, 120 x 40 pixels.
    const intptr_t at = MousePosition(60, 340);
    EXPECT_EQ(Send(kMsgMouseMove, 0, at), kControlOk);
    // The lParam is 1, the hit code of the client area on Windows, and not a position. The mouse
    // move must therefore come first to put the pointer over the button.
    EXPECT_EQ(Send(kMsgSetCursor, 0, 1), kControlOk);
    EXPECT_EQ(w->host.cursor, 2);  // over an active button
    EXPECT_EQ(Send(kMsgLButtonDown, kMouseLeftDown, at), kControlOk);
    EXPECT_TRUE(w->captured);
    EXPECT_TRUE(w->focused);
    EXPECT_EQ(Send(kMsgLButtonUp, 0, at), kControlOk);
    EXPECT_FALSE(w->captured);
    EXPECT_FALSE(control->Player().Playing());
    // The pointer gone, the button is no longer lit under it.
    EXPECT_NE(control->Player().Display().TrackedButton(), nullptr);
    EXPECT_EQ(Send(kMsgMouseLeave, 0, 0), kControlOk);
    EXPECT_EQ(control->Player().Display().TrackedButton(), nullptr);
    // Hidden and shown again (the design's window went behind another and
    // came back), the stopped movie stays stopped on its frame.
    const int stoppedAt = control->Player().Root()->CurrentFrame();
    control->Show(kShowHide);
    control->Show(kShowShow);
    EXPECT_FALSE(control->Player().Playing());
    // A playing movie would move on three frames in these ticks, as in the timer test, so an
    // unchanged frame shows that showing the window did not restart it.
    for (int i = 0; i < 3; ++i) {
        clock.Advance(100);
        Send(kMsgTimer, 29);
    }
    EXPECT_EQ(control->Player().Root()->CurrentFrame(), stoppedAt);
    EXPECT_EQ(Send(kMsgRButtonDown, 0, at), kControlOk);
    // Palettes mean nothing on a true-colour display; unknown messages
    // are not the control's.
    EXPECT_EQ(Send(kMsgQueryNewPalette), kControlOk);
    EXPECT_EQ(Send(kMsgPaletteChanged), kControlOk);
    EXPECT_EQ(Send(kMsgClose), kControlNotImplemented);
    EXPECT_EQ(Send(0x0200 + 0x20), kControlNotImplemented);
}

TEST_F(FlashControlTest, StreamMessagesDeliverAMovieInBlocks) {
    ASSERT_EQ(control->CreatePlayerWindow(nullptr, nullptr, 0), kControlOk);
    const auto bytes = swf::gen::MakeTestMovie("flash_viewer").bytes;
    // The test never deletes the source or the blocks, as they are handed over with the messages.
    // A block must not be used once its write message is sent, nor the source after its destroy
    // message.
    auto* source = new PlayerStreamSource;
    source->url = "stream.swf";
    EXPECT_EQ(Send(kMsgStreamNew, reinterpret_cast<uintptr_t>(source)), kControlOk);
    // The new-stream message fills in this field, so it has to be sent before the first block is
    // written.
    ASSERT_NE(source->stream, nullptr);
    for (size_t at = 0; at < bytes.size(); at += 1024) {
        auto* block = new PlayerStreamBlock;
        // The last block is usually shorter: 2500 bytes would go as 1024, 1024 and 452.
        block->length = static_cast<uint32_t>(std::min<size_t>(1024, bytes.size() - at));
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), block->length, block->data);
        EXPECT_EQ(Send(kMsgStreamWrite, reinterpret_cast<uintptr_t>(source), reinterpret_cast<intptr_t>(block)),
                  kControlOk);
    }
    // A block claiming more than it holds is cut to its size.
    auto* bad = new PlayerStreamBlock;
    bad->length = 100000;
    // Sent with a null source as well, so the message has to cope with both at once, and the movie
    // delivered before it must still be there at the end.
    EXPECT_EQ(Send(kMsgStreamWrite, 0, reinterpret_cast<intptr_t>(bad)), kControlOk);
    EXPECT_EQ(Send(kMsgStreamDestroy, reinterpret_cast<uintptr_t>(source)), kControlOk);
    // Read after the stream has been destroyed: the movie belongs to the player and outlives the
    // stream that brought it.
    MovieInfo info;
    control->GetMovieInfo(&info);
    EXPECT_EQ(info.hasMovie, 1);
    EXPECT_EQ(info.xmax, 11000);
}

TEST_F(FlashControlTest, AWindowThatGoesAwayIsForgottenAndTheControlGoesOn) {
    ASSERT_EQ(control->CreatePlayerWindow(nullptr, nullptr, 0), kControlOk);
    LoadExampleMovie();
    control->Show(kShowShow);
    // The window is destroyed while one of its own messages is handled, so the handler must not
    // use it again on the way out.
    EXPECT_EQ(Send(kMsgDestroy), kControlOk);
    EXPECT_EQ(factory.alive, 0);
    PlayerWindow* w = nullptr;
    EXPECT_EQ(control->GetPlayerWindow(&w), kControlUnexpected);
    EXPECT_EQ(control->Show(kShowShow), kControlOk);
    EXPECT_EQ(control->MovePlayerWindow(1, 2, 3, 4, 1), kControlOk);
    // A timer message may still be under way when its window goes, so it has to be accepted
    // without one.
    EXPECT_EQ(Send(kMsgTimer, 29), kControlOk);
    // Made again on request.
    EXPECT_EQ(control->CreatePlayerWindow(nullptr, nullptr, 0), kControlOk);
    EXPECT_EQ(factory.alive, 1);
}

// A movie the control opens reads files of its own folder, not those
// beside it; the folder is that of the movie opened last.
TEST_F(FlashControlTest, AnOpenedMovieReadsOnlyFromItsOwnFolder) {
    // Folders a and b each hold a vars.txt that names its folder, and secret.txt lies one level
    // above both. The value of "inside" therefore tells which folder was read.
    const fs::path root = fs::temp_directory_path() / ("flash-folder-" + std::to_string(::getpid()));
    fs::create_directories(root / "a");
    fs::create_directories(root / "b");
    auto write = [](const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; };
    write(root / "secret.txt", "secret=TOPSECRET");
    write(root / "a" / "vars.txt", "inside=a");
    write(root / "b" / "vars.txt", "inside=b");
    swf::gen::ActionAssembler a;
    // Tries a path that climbs out of the folder, an absolute path and a plain name. The permitted
    // file comes last, so its value also shows that the script ran on past the two refusals.
    for (const std::string& url : std::vector<std::string>{"../secret.txt", (root / "secret.txt").string(), "vars.txt"})
        a.Push(url).Push("_level0").GetURL2(0x80);
    swf::gen::MovieWriter m;
    m.Tag(swf::gen::kDoAction, a.Finish());
    m.ShowFrame();
    // Both folders get the same bytes, so only the path given to LoadMovie can make a difference.
    const auto bytes = m.Finish().bytes;
    for (const char* sub : {"a", "b"})
        std::ofstream(root / sub / "m.swf", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    ASSERT_EQ(control->CreatePlayerWindow(nullptr, nullptr, 0), kControlOk);
    // One control opens both movies in turn. In the second round "inside" must change from a to b,
    // so the folder cannot be fixed at the first load.
    for (const char* sub : {"a", "b"}) {
        SCOPED_TRACE(sub);
        ASSERT_EQ(control->LoadMovie((root / sub / "m.swf").string(), 0), kControlOk);
        EXPECT_EQ(Var("inside"), sub);
        EXPECT_EQ(Var("secret"), "<none>");
    }
    fs::remove_all(root);
}

// A movie whose second frame asks its player to quit ends the player's
// window while the frame timer runs it; the control goes on without one.
TEST_F(FlashControlTest, AMovieThatQuitsEndsThePlayerWindow) {
    // The first frame is left without actions, so the request to quit waits for a timer tick and
    // does not run as part of loading.
    swf::gen::MovieWriter m;
    m.ShowFrame();
    m.Tag(swf::gen::kDoAction, swf::gen::ActionAssembler().GetURL("FSCommand:quit", "").Finish());
    m.ShowFrame();
    const auto bytes = m.Finish().bytes;
    const fs::path path = fs::temp_directory_path() / ("flash-quit-" + std::to_string(::getpid()) + ".swf");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    ASSERT_EQ(control->CreatePlayerWindow(nullptr, nullptr, 0), kControlOk);
    ASSERT_EQ(control->LoadMovie(path.string(), 0), kControlOk);
    // The file can go at once: the frames that follow are played from what LoadMovie has already
    // read.
    fs::remove(path);
    control->Show(kShowShow);
    ASSERT_NE(Window(), nullptr);
    EXPECT_TRUE(Window()->IsVisible());
    // Stops as soon as the window is gone. The limit of 4 makes a movie that fails to quit end in
    // a failed check below and not in an endless loop.
    for (int tick = 0; tick < 4 && factory.alive > 0; ++tick) {
        clock.Advance(200);
        EXPECT_EQ(Send(kMsgTimer, swf::kFrameTimerId), kControlOk);
    }
    EXPECT_EQ(factory.alive, 0);
    PlayerWindow* w = nullptr;
    EXPECT_EQ(control->GetPlayerWindow(&w), kControlUnexpected);
    EXPECT_FALSE(control->Player().Playing());
    // Nothing of the window is reached afterwards.
    EXPECT_EQ(control->Show(kShowShow), kControlOk);
    EXPECT_EQ(Send(kMsgTimer, swf::kFrameTimerId), kControlOk);
    EXPECT_EQ(control->MovePlayerWindow(1, 2, 3, 4, 1), kControlOk);
    // Neither the Show call nor the late timer message may bring a new window into being; that
    // takes CreatePlayerWindow.
    EXPECT_EQ(factory.made, 1);
}

TEST_F(FlashControlTest, DrawPaintsTheCurrentFrameAtTheContextsOrigin) {
    ASSERT_EQ(control->CreatePlayerWindow(nullptr, nullptr, 0), kControlOk);
    CBitmap target;
    ASSERT_TRUE(target.Create(600, 450));
    // Magenta is none of the colours expected of the movie, so an untouched pixel can be told from
    // a painted one.
    target.Fill(RGB(255, 0, 255));
    CDC dc(&target);
    // Nothing without a movie.
    EXPECT_EQ(control->Draw(&dc), kControlOk);
    EXPECT_EQ(target.GetPixel(10, 10), RGB(255, 0, 255));
    control->MovePlayerWindow(0, 0, 550, 400, 1);
    LoadExampleMovie();
    // Logical 0, 0 now falls on device pixel 20, 10, so the movie covers 20 to 569 across and 10
    // to 409 down. The four checks that follow take the pixels just outside and inside its
    // corners. The square starts at 30, 90 within the movie, which puts the point 60, 120 at its
    // centre.
    dc.SetWindowOrg(-20, -10);
    EXPECT_EQ(control->Draw(&dc), kControlOk);
    EXPECT_EQ(target.GetPixel(19, 9), RGB(255, 0, 255));
    EXPECT_EQ(target.GetPixel(25, 15), RGB(255, 255, 255));  // the movie's background
    EXPECT_EQ(target.GetPixel(20 + 549, 10 + 399), RGB(255, 255, 255));
    EXPECT_EQ(target.GetPixel(20 + 550, 10 + 400), RGB(255, 0, 255));
    // The square of frame 1 at 600, 1800 twips, 60 x 60 pixels.
    EXPECT_EQ(target.GetPixel(20 + 60, 10 + 120), RGB(30, 90, 200));
}

}  // namespace
