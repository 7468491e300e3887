/*
 * Checks the order in which TextEditorHost creates, fills, shows, commits and drops its editor
 * window. The fake editor, factory and texts append to one shared log, so a test compares a whole
 * sequence of calls with a list. The host asks the factory for a window, the text loads itself
 * into it, and on a commit the text reads the content back and is then notified. Tests often open
 * a text, clear the log and look only at what the next call adds.
 */
#include "text/rtf/text_editor_host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Everything that happens, in order.
using Log = std::vector<std::string>;

// Logs only creation, destruction, showing and hiding; the values the tests look at are kept in
// public fields instead. The tests compare the log exactly, so logging another call here would
// break them.
class FakeEditor : public RichTextEditorWindow {
public:
    FakeEditor(Log& log, const EditorPlacement& p) : log_(log), placement(p) { log_.push_back("create"); }
    ~FakeEditor() override { log_.push_back("destroy"); }
    bool IsVisible() const override { return visible; }
    void Show() override {
        visible = true;
        log_.push_back("show");
    }
    void Hide() override {
        visible = false;
        log_.push_back("hide");
    }
    void Invalidate() override {}
    void SetBackgroundColour(uint32_t c) override { background = c; }
    void SetDefaultFormat(const RichTextDefaults& f) override { format = f; }
    void SetSelectionFormat(const RichTextDefaults&) override {}
    void SetTextLimit(int n) override { limit = n; }
    void SetChangeNotification(bool on) override { notify = on; }
    void LoadRtf(std::string_view rtf) override { content = std::string(rtf); }
    void LoadPlainText(std::string_view t) override { content = std::string(t); }
    // The wrapper makes the two saved forms differ: content "typed" gives the block {\rtf1 typed}
    // but the plain text typed, so a mix-up in the read-back would show.
    std::string SaveRtf() const override { return "{\\rtf1 " + content + "}"; }
    std::string GetPlainText() const override { return content; }
    void SetTextColourAll(uint32_t) override {}
    void ToggleSelectionEffect(uint32_t) override {}
    bool SelectionHasEffect(uint32_t) const override { return false; }

    Log& log_;
    EditorPlacement placement;
    bool visible = false;
    uint32_t background = 0;
    RichTextDefaults format;
    // -1 means that no limit has reached the window.
    int limit = -1;
    bool notify = false;
    std::string content;
};

class FakeFactory : public RichTextEditorFactory {
public:
    explicit FakeFactory(Log& log) : log_(log) {}
    std::unique_ptr<RichTextEditorWindow> Create(const EditorPlacement& p) override {
        return std::make_unique<FakeEditor>(log_, p);
    }
    Log& log_;
};

class FakeText : public EditedText {
public:
    FakeText(Log& log, TextEditorHost& host, std::string name, std::string text)
        : log_(log), host_(host), name_(std::move(name)), text(std::move(text)) {}
    void LoadIntoEditor(RichTextEditorWindow& e) override {
        log_.push_back("load " + name_);
        e.LoadPlainText(text);
    }
    void ReadBackFromEditor(RichTextEditorWindow& e) override {
        log_.push_back("read " + name_);
        block = e.SaveRtf();
        text = e.GetPlainText();
    }
    // Asks the host from inside the callback, because after Open returns the second text is
    // already current and the state at the commit could no longer be seen.
    void OnEditorCommitted() override {
        // Detached before being told.
        log_.push_back(std::string("commit ") + name_ + (host_.Current() == this ? " attached" : " detached"));
    }

    Log& log_;
    TextEditorHost& host_;
    std::string name_;
    std::string text;
    std::string block;
};

class EditorHostTest : public ::testing::Test {
protected:
    void SetUp() override { host.SetFactory(&factory); }
    // The cast holds because the fixture's factory makes nothing but FakeEditor. Fetch the pointer
    // again after each Open, since opening a second text destroys the old window.
    FakeEditor* Editor() { return static_cast<FakeEditor*>(host.Window()); }

    // Declared first so that it is destroyed last: the editor's destructor still appends to it
    // when the host lets go of its window.
    Log log;
    FakeFactory factory{log};
    TextEditorHost host;
    FakeText first{log, host, "first", "one"};
    FakeText second{log, host, "second", "two"};
};

TEST_F(EditorHostTest, OpeningSetsUpTheWindowAndLoadsTheText) {
    EditorPlacement p;
    p.rect = CRect(10, 20, 110, 40);
    p.background = 0x00FEFEFE;
    p.textLimit = 8;
    p.format.face = "Times New Roman";
    ASSERT_TRUE(host.Open(first, p));
    // The text is loaded before the window is shown, so the window does not appear empty.
    EXPECT_EQ(log, (Log{"create", "load first", "show"}));
    EXPECT_EQ(host.Current(), &first);
    EXPECT_TRUE(host.IsEditing(first));
    EXPECT_FALSE(host.IsEditing(second));
    EXPECT_EQ(Editor()->placement.rect, p.rect);
    EXPECT_EQ(Editor()->background, 0x00FEFEFEu);
    EXPECT_EQ(Editor()->limit, 8);
    EXPECT_EQ(Editor()->format.face, "Times New Roman");
    EXPECT_TRUE(Editor()->notify);
    EXPECT_EQ(Editor()->content, "one");
}

TEST_F(EditorHostTest, NoLimitKeepsTheWidgetsOwn) {
    ASSERT_TRUE(host.Open(first, EditorPlacement{}));
    EXPECT_EQ(Editor()->limit, -1);
}

TEST_F(EditorHostTest, OpeningASecondTextCommitsTheFirstBeforeLoadingTheSecond) {
    ASSERT_TRUE(host.Open(first, EditorPlacement{}));
    Editor()->content = "typed";
    log.clear();
    ASSERT_TRUE(host.Open(second, EditorPlacement{}));
    // The old window is destroyed and a new one created, not reused. The first text must be read
    // back before that, or "typed" would be lost with its window.
    EXPECT_EQ(log, (Log{"read first", "commit first detached", "hide", "destroy", "create", "load second", "show"}));
    EXPECT_EQ(first.text, "typed");
    EXPECT_EQ(first.block, "{\\rtf1 typed}");
    EXPECT_EQ(host.Current(), &second);
    EXPECT_FALSE(host.IsEditing(first));
}

TEST_F(EditorHostTest, CloseCommitsAndHides) {
    ASSERT_TRUE(host.Open(first, EditorPlacement{}));
    log.clear();
    EXPECT_TRUE(host.Close());
    // No "destroy" here: closing hides the window but keeps it.
    EXPECT_EQ(log, (Log{"read first", "commit first detached", "hide"}));
    EXPECT_EQ(host.Current(), nullptr);
    EXPECT_FALSE(host.Close());  // nothing left to commit
}

TEST_F(EditorHostTest, AttachWithoutCommitReplacesSilently) {
    ASSERT_TRUE(host.Open(first, EditorPlacement{}));
    log.clear();
    EXPECT_FALSE(host.Attach(&second, false));
    // The window stays and only its content changes. Without a "read first" entry, whatever was
    // typed for the first text is dropped.
    EXPECT_EQ(log, (Log{"load second"}));
    EXPECT_EQ(host.Current(), &second);
    log.clear();
    EXPECT_FALSE(host.Attach(&second, true));  // already attached: nothing happens
    EXPECT_TRUE(log.empty());
}

TEST_F(EditorHostTest, ForgettingATextHidesWithoutReadingBack) {
    ASSERT_TRUE(host.Open(first, EditorPlacement{}));
    log.clear();
    host.Forget(second);  // not attached: nothing
    EXPECT_TRUE(log.empty());
    host.Forget(first);
    // The forgotten text gets neither a read nor a commit call, so it keeps "one".
    EXPECT_EQ(log, (Log{"hide"}));
    EXPECT_EQ(host.Current(), nullptr);
    EXPECT_EQ(first.text, "one");
}

TEST_F(EditorHostTest, WithoutAFactoryNoEditorOpens) {
    TextEditorHost headless;
    EXPECT_FALSE(headless.Open(first, EditorPlacement{}));
    EXPECT_EQ(headless.Current(), nullptr);
    EXPECT_FALSE(headless.IsEditing(first));
    // The text shares the fixture's log, so an attempt to load it would have left an entry.
    EXPECT_TRUE(log.empty());
}

TEST_F(EditorHostTest, ResetDropsWindowAndText) {
    ASSERT_TRUE(host.Open(first, EditorPlacement{}));
    host.Reset();
    EXPECT_EQ(host.Current(), nullptr);
    EXPECT_EQ(host.Window(), nullptr);
    EXPECT_FALSE(host.Open(first, EditorPlacement{}));  // the factory went too
}

}  // namespace
