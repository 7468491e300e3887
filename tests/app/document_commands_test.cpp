// The document's saving roads (SaveModified, DoFileSave, Save As), its
// views and main frame, its commands, and the open dialog with its filters.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/open_file_dialog.h"
#include "shell/vexo_app.h"
#include "app/vexo_doc.h"
#include "core/circuit.h"
#include "core/context.h"
#include "core/design_file.h"
#include "platform/services.h"
#include "platform/string_table.h"
#include "support/core/net_fixtures.h"
#include "shell/vexo_view.h"
#include "core/design_services.h"

namespace fs = std::filesystem;

namespace {

// Reads the file as raw bytes so two saves can be compared exactly. A file that cannot be opened
// yields an empty vector, not an error, so callers first assert that the save succeeded.
std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A view that records what the document asks of it.
struct RecordingView : CDocumentView {
    void OnUpdate(int hint) override { hints.push_back(hint); }
    // Tests set this flag to decide whether the document finds the view through GetBlockView or
    // GetMainView.
    bool IsBlockView() const override { return block; }
    void UpdateFrameTitle() override { ++titles; }
    // The comma expression counts the request and then answers true, which lets CloseMainFrame
    // report success.
    bool PostCloseFrame() override { return ++closes, true; }
    void StopScopeTimers() override { ++scopeStops; }
    std::vector<int> hints;
    bool block = false;
    int titles = 0;
    int closes = 0;
    int scopeStops = 0;
};

// A main frame that records the side pane's calls.
struct RecordingFrame : MainFrameLink {
    void ShowPartProperties(CPart* part, CDocumentView* view) override {
        // The text holds two facts, the part and then the view: a null part with a real view gives
        // "properties none view", and two nulls give "properties none none".
        calls.push_back(std::string("properties ") + (part ? "part" : "none") + (view ? " view" : " none"));
    }
    void ShowToolbar(bool show) override { calls.push_back(show ? "toolbar" : "no toolbar"); }
    // Besides logging the call it keeps the pointer, so GetSpaceCircuit answers with what was last
    // set, as the document may ask which design is on show. The frame does not own the design.
    void SetSpaceCircuit(CCircuit* design) override {
        calls.push_back(design ? "space design" : "space none");
        space = design;
    }
    CCircuit* GetSpaceCircuit() const override { return space; }
    void UpdateSideBar(CDocumentView* view) override { calls.push_back(view ? "sidebar view" : "sidebar none"); }
    void ReleasePanes(CDocumentView*) override { calls.push_back("release panes"); }
    void SelectModelsFile(const std::string&) override { calls.push_back("models file"); }
    CDocumentView* GetActiveView() override { return active; }
    CVexoDoc* GetActiveDocument() override { return activeDoc; }
    std::vector<std::string> calls;
    CDocumentView* active = nullptr;
    CVexoDoc* activeDoc = nullptr;
    CCircuit* space = nullptr;
};

// Gives each test a reset core context, its own temporary folder, a scripted user interface and a
// recording main frame. Dialog answers come from the lists in ui, and what the document does is
// read back from ui and frame.
class DocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetCoreContext();
        // mkdtemp writes the folder's real name over the six X characters, so the pattern has to
        // be a writable array and not a pointer to a literal.
        char pattern[] = "/tmp/vexo-docs-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
        previousFrame = SetMainFrameLink(&frame);
    }
    void TearDown() override {
        // The link points at a member of this fixture, so the earlier one is put back before the
        // fixture is destroyed.
        SetMainFrameLink(previousFrame);
        // With an error code, remove_all reports a failure there instead of throwing out of
        // TearDown.
        std::error_code ec;
        fs::remove_all(dir, ec);
        ResetCoreContext();
    }

    ScriptedUiService ui;
    // Declared after ui on purpose of lifetime: members are destroyed in reverse order, so the
    // scope ends while the service it points to still exists.
    ServiceScope scope{&ui};
    RecordingFrame frame;
    MainFrameLink* previousFrame = nullptr;
    std::string dir;
};

TEST_F(DocumentTest, SaveModifiedAsksOnlyForAModifiedDocument) {
    CVexoDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_TRUE(doc.SaveModified());
    EXPECT_TRUE(ui.messages.empty());

    const std::string path = dir + "/asked.wzn";
    struct Case {
        MessageAnswer answer;
        std::string choice;  // the Save As dialog's answer ("" cancels)
        bool result;
        bool saved;
    };
    // The rows share one document, so their order matters. The saving row comes last: until then
    // no file exists at path and the document is still called Untitled, which the checks in the
    // loop rely on.
    const Case cases[] = {
        {MessageAnswer::No, "", true, false},
        {MessageAnswer::Cancel, "", false, false},
        {MessageAnswer::Yes, "", false, false},  // the save dialog cancelled
        {MessageAnswer::Yes, path, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        ui.messages.clear();
        ui.fileDialogs.clear();
        // Set again for each row, since an unmodified document would not ask at all.
        doc.SetModifiedFlag(true);
        ui.answers = {c.answer};
        // Assigning replaces the whole list, so a choice left unused by a No or Cancel row cannot
        // answer the dialog of the next row.
        ui.fileChoices = {c.choice};
        EXPECT_EQ(doc.SaveModified(), c.result);
        ASSERT_FALSE(ui.messages.empty());
        EXPECT_EQ(ui.messages[0], "Save changes to Untitled?");
        EXPECT_EQ(fs::exists(path), c.saved);
        // Answering No lets the caller go on but does not clear the flag; of these rows, just the
        // one that writes the file leaves the document unmodified.
        EXPECT_EQ(doc.IsModified(), !c.saved);
        if (c.answer == MessageAnswer::Yes) {
            ASSERT_EQ(ui.fileDialogs.size(), 1u);
            EXPECT_TRUE(ui.fileDialogs[0].save);
            EXPECT_EQ(ui.fileDialogs[0].defaultExtension, "wzn");
            EXPECT_EQ(ui.fileDialogs[0].startName, "Untitled");
        }
    }
    // Titled now: the question names the file.
    ui.messages.clear();
    // The save in the last row cleared the flag, so it must be set again to bring up the question.
    doc.SetModifiedFlag(true);
    ui.answers = {MessageAnswer::Cancel};
    EXPECT_FALSE(doc.SaveModified());
    EXPECT_EQ(ui.messages, std::vector<std::string>{"Save changes to asked.wzn?"});
}

TEST_F(DocumentTest, ASaveThatCannotWriteIsRefusedAndTheFileStays) {
    CVexoDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    const std::string path = dir + "/kept.wzn";
    ASSERT_TRUE(doc.OnSaveDocument(path));
    // Taken before the title changes, so the later comparison shows that the failed save left the
    // older content untouched.
    const std::vector<uint8_t> bytes = ReadBytes(path);
    doc.GetDesign()->SetTitle("changed");
    doc.SetModifiedFlag(true);
    // The folder cannot take the temporary file: a file stands where the
    // folder should be.
    const std::string blocked = dir + "/not-a-folder/kept.wzn";
    { std::ofstream(dir + "/not-a-folder") << "x"; }
    ui.messages.clear();
    EXPECT_FALSE(doc.OnSaveDocument(blocked));
    // The message leads with what the system answered: the file is not
    // read-only.
    EXPECT_EQ(ui.messages, std::vector<std::string>{"Unable to write to " + blocked + ": Not a directory."});
    EXPECT_TRUE(doc.IsModified());
    // A refused save must not move the document to the path it could not write; otherwise the next
    // plain save would aim there too.
    EXPECT_EQ(doc.GetPathName(), path);
    EXPECT_EQ(ReadBytes(path), bytes);
    // SaveModified answers false for the failed save.
    doc.SetPathName(blocked);
    ui.messages.clear();
    ui.answers = {MessageAnswer::Yes};
    // The scripted choice is the same unwritable path, so the save fails whether or not a dialog
    // is shown for it.
    ui.fileChoices = {blocked};
    EXPECT_FALSE(doc.SaveModified());
}

TEST_F(DocumentTest, ALockedDesignIsNotSavedAndResumes) {
    CVexoDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    const std::string path = dir + "/locked.wzn";
    ASSERT_TRUE(doc.OnSaveDocument(path));
    const std::vector<uint8_t> bytes = ReadBytes(path);
    // The flag is toggled in memory after the file was written, so the file on disk still holds
    // the unlocked design.
    doc.GetDesign()->ToggleFlags(kFileLocked);
    ui.messages.clear();
    EXPECT_FALSE(doc.DoFileSave());
    EXPECT_EQ(ui.messages, std::vector<std::string>{LoadStringResource(kIdsFileLocked)});
    EXPECT_EQ(ReadBytes(path), bytes);
    // The lock command's save goes past the lock.
    ui.messages.clear();
    EXPECT_TRUE(doc.SaveWithoutLockCheck());
    EXPECT_TRUE(ui.messages.empty());
    // Nothing but the lock was changed since bytes was read, so a difference shows that the file
    // really was written again.
    EXPECT_NE(ReadBytes(path), bytes);
}

TEST_F(DocumentTest, ReadOnlyFilesStayReadOnlyOnEveryOpenRoad) {
    auto design = NewTestDesign();
    const std::string path = dir + "/ro.wzn";
    ASSERT_TRUE(SaveDesignFile(*design, path));
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    CVexoDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // st_mode also carries the file type; masking with 0777 leaves the permission bits. Comparing
    // the bits, instead of trying to write, gives the same result for a user whom permissions do
    // not stop.
    EXPECT_EQ(st.st_mode & 0777, 0444u);
    // Reload is the second road: it reads the file again through the document that is already
    // open, and the mode must survive that as well.
    ASSERT_TRUE(doc.Reload());
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u);
}

TEST_F(DocumentTest, ViewsAndTheMainFrameFollowTheDocument) {
    CVexoDoc doc;
    RecordingView main;
    RecordingView block;
    block.block = true;
    EXPECT_EQ(doc.GetMainView(), nullptr);
    // With no views attached there is no frame to ask, so the answer is false; the same call
    // answers true further down, once the views are there.
    EXPECT_FALSE(doc.CloseMainFrame());
    doc.AddView(&main);
    doc.AddView(&block);
    doc.AddView(&main);  // once only
    EXPECT_EQ(doc.GetViews().size(), 2u);
    EXPECT_EQ(doc.GetMainView(), &main);
    EXPECT_EQ(doc.GetBlockView(), &block);

    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_EQ(frame.calls, (std::vector<std::string>{"properties none view", "toolbar"}));

    const std::string path = dir + "/views.wzn";
    ASSERT_TRUE(doc.OnSaveDocument(path));
    frame.calls.clear();
    ASSERT_TRUE(doc.OnOpenDocument(path));
    // The hints were not cleared since the views were added, so this also shows that neither the
    // new document nor the save sent an update; the single 0 comes from the open.
    EXPECT_EQ(main.hints, std::vector<int>{0});
    EXPECT_EQ(frame.calls, (std::vector<std::string>{"models file", "properties none view"}));

    // The document's windows follow the modified flag, also while another
    // document's window is active (a save of every document clears it).
    RecordingView other;
    frame.active = &other;
    main.titles = block.titles = 0;
    doc.SetModifiedFlag(true);
    EXPECT_EQ(main.titles, 1);
    EXPECT_EQ(block.titles, 1);
    // This view was not added to the document; it is told because it is the frame's active view.
    EXPECT_EQ(other.titles, 1);
    frame.active = &main;
    doc.SetModifiedFlag(false);
    // One title update from setting the flag and one from clearing it make 2. Telling the active
    // view separately from the document's own list would give 3.
    EXPECT_EQ(main.titles, 2);  // once, though it is the active one too
    doc.SetModifiedFlag(true);
    main.hints.clear();
    // An edit to take back (a commit of nothing records no step).
    doc.GetDesign()->gridSize += 8;
    doc.GetDesign()->SetModifiedAndSnapshot();
    ASSERT_TRUE(doc.GetItem()->CanUndo());
    ASSERT_EQ(doc.GetItem()->RestoreSnapshot(true), 1);
    EXPECT_EQ(main.hints, std::vector<int>{1});
    // The block view's list was not cleared, so it holds the 0 from the open followed by the 1
    // from the undo.
    EXPECT_EQ(block.hints, (std::vector<int>{0, 1}));

    EXPECT_TRUE(doc.CloseMainFrame());
    EXPECT_EQ(main.closes, 1);
    doc.StopScopeTimer();
    EXPECT_EQ(main.scopeStops, 1);

    frame.calls.clear();
    doc.OnCloseDocument();
    EXPECT_EQ(frame.calls,
              (std::vector<std::string>{"properties none none", "space none", "sidebar none", "release panes"}));
    doc.RemoveView(&main);
    // With the ordinary view gone, GetMainView falls back to the remaining one, although that is a
    // block view.
    EXPECT_EQ(doc.GetMainView(), &block);
}

TEST_F(DocumentTest, ClosingADocumentWhoseViewsWentFirstLeavesTheSpacePageEmpty) {
    // The application lets go of a document's views before it closes it:
    // the Space page must still let go of the design it shows, and only
    // of that one.
    CVexoDoc shown;
    CVexoDoc other;
    ASSERT_TRUE(shown.OnNewDocument());
    ASSERT_TRUE(other.OnNewDocument());
    frame.SetSpaceCircuit(shown.GetDesign());
    // Drops the "space design" entry that the setup call itself recorded, so the list holds just
    // what closing causes.
    frame.calls.clear();
    other.OnCloseDocument();
    EXPECT_TRUE(frame.calls.empty());
    EXPECT_EQ(frame.space, shown.GetDesign());
    shown.OnCloseDocument();
    // A document without views skips the property, side bar and pane calls seen when views are
    // attached; releasing the design on the Space page is all that remains.
    EXPECT_EQ(frame.calls, std::vector<std::string>{"space none"});
    EXPECT_EQ(frame.space, nullptr);
}

TEST_F(DocumentTest, CanCloseFrameCommitsAPendingChange) {
    CVexoDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    // A change typed on a page and not committed yet.
    doc.GetDesign()->gridSize += 8;
    doc.GetDesign()->pendingChange = 1;
    ui.answers = {MessageAnswer::No};
    EXPECT_TRUE(doc.CanCloseFrame());
    EXPECT_EQ(doc.GetDesign()->pendingChange, 0);
    EXPECT_TRUE(doc.GetItem()->CanUndo());
    // SaveModified asks about modified documents, and nothing here set the flag directly. The
    // question therefore shows that the pending change was committed first and marked the document
    // modified.
    EXPECT_EQ(ui.messages, std::vector<std::string>{"Save changes to Untitled?"});
}

TEST_F(DocumentTest, TheSpiceCommandFollowsTheLock) {
    struct Update : CmdUI {
        int Id() const override { return id; }
        void Enable(bool on) override { enabled = on; }
        void SetCheck(int) override {}
        int id = kCmdSaveSpiceNetlist;
        bool enabled = false;
    } update;
    CVexoDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_TRUE(doc.OnUpdateCommand(update));
    EXPECT_TRUE(update.enabled);
    doc.GetDesign()->ToggleFlags(kFileLocked);
    // The return value says whether the command belongs to the document, and Enable says whether
    // it can be used now. A locked design still answers true but disables the command.
    EXPECT_TRUE(doc.OnUpdateCommand(update));
    EXPECT_FALSE(update.enabled);
    update.id = 1;
    EXPECT_FALSE(doc.OnUpdateCommand(update));
    EXPECT_FALSE(doc.OnCommand(1));
}

// --- The open dialog ---

TEST_F(DocumentTest, FilterListsOfTheThreeKinds) {
    using namespace std::string_literals;
    int count = 0;
    // The filter is a run of label and pattern pairs, each string ended by a null, with one more
    // null closing the list. The s suffix keeps the literal's full length; a plain literal would
    // be cut at its first null.
    EXPECT_EQ(BuildFileDialogFilter(kFileDialogDesigns, &count),
              "All Simulations (*.wzn, *.wzq, *.ckt)\0*.wzn;*.wzq;*.ckt\0"
              "Corvane Simulations (*.wzn)\0*.wzn\0"
              "Ambrine Simulations (*.wzq)\0*.wzq\0"
              "Quenthrix Tamby and ZQ1.1 Simulations (*.ckt)\0*.ckt\0"
              "All Files (*.*) (*.*)\0*.*\0\0"s);
    // The count is of pairs, not strings: the combined entry, three single formats and All Files
    // make 5.
    EXPECT_EQ(count, 5);
    EXPECT_EQ(BuildFileDialogFilter(kFileDialogBitmaps, &count),
              "Bitmap Files (*.bmp)\0*.bmp\0All Files (*.*) (*.*)\0*.*\0\0"s);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(BuildFileDialogFilter(kFileDialogMovies, &count),
              "Flash Files (*.swf)\0*.swf\0All Files (*.*) (*.*)\0*.*\0\0"s);
}

TEST_F(DocumentTest, OpenDialogStartNamesAndAnswers) {
    struct Case {
        const char* name;
        const char* base;
        bool relative;
        const char* start;
    };
    // A name ending in a slash is a folder and gets a placeholder file name added. A relative name
    // is resolved against the base file's folder: "./pics/p.bmp" with "/data/base.wzn" starts at
    // "/data/pics/p.bmp". An empty name stays empty.
    const Case cases[] = {
        {"/data/designs/", "", false, "/data/designs/Somecirc.ckt"},
        {"/data/a.wzn", "", false, "/data/a.wzn"},
        {"", "/data/base.wzn", true, ""},
        {"./pics/p.bmp", "/data/base.wzn", true, "/data/pics/p.bmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui.fileDialogs.clear();
        std::string base = c.base;
        std::string name = c.name;
        // A marker value, so that a cancelled dialog writing even an empty string would be
        // noticed.
        std::string relative = "unchanged";
        EXPECT_FALSE(ShowOpenFileDialog(kFileDialogBitmaps, base, name, &relative, false, c.relative));
        ASSERT_EQ(ui.fileDialogs.size(), 1u);
        EXPECT_EQ(ui.fileDialogs[0].startName, c.start);
        EXPECT_FALSE(ui.fileDialogs[0].save);
        EXPECT_TRUE(ui.fileDialogs[0].overwritePrompt);
        EXPECT_EQ(ui.fileDialogs[0].defaultExtension, "wzn");
        EXPECT_EQ(name, c.name);  // Cancel changes nothing
        EXPECT_EQ(relative, "unchanged");
    }
    std::string base = "/data/base.wzn";
    std::string name;
    std::string relative;
    ui.fileChoices = {"/data/pics/q.bmp"};
    EXPECT_TRUE(ShowOpenFileDialog(kFileDialogBitmaps, base, name, &relative, false, true));
    EXPECT_EQ(name, "/data/pics/q.bmp");
    EXPECT_NE(relative.find("q.bmp"), std::string::npos);
    EXPECT_NE(relative, name);
}

TEST_F(DocumentTest, ARelativeChoiceWithoutABaseOffersASaveFirst) {
    std::string base;
    std::string name;
    std::string relative;
    // No: nothing shows.
    ui.answers = {MessageAnswer::No};
    EXPECT_FALSE(ShowOpenFileDialog(kFileDialogBitmaps, base, name, &relative, true, true));
    EXPECT_EQ(ui.messages, std::vector<std::string>{LoadStringResource(kIdsMustSaveFirst)});
    EXPECT_TRUE(ui.fileDialogs.empty());
    // Without the offer: no question either.
    ui.messages.clear();
    EXPECT_FALSE(ShowOpenFileDialog(kFileDialogBitmaps, base, name, &relative, false, true));
    EXPECT_TRUE(ui.messages.empty());
    // Yes: the active document saves (Save As) and its file is the base.
    CVexoDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    frame.activeDoc = &doc;
    const std::string saved = dir + "/first.wzn";
    ui.answers = {MessageAnswer::Yes};
    // The choices are used in order: the first answers the Save As dialog and becomes the base,
    // the second answers the bitmap dialog and becomes the name.
    ui.fileChoices = {saved, dir + "/pic.bmp"};
    EXPECT_TRUE(ShowOpenFileDialog(kFileDialogBitmaps, base, name, &relative, true, true));
    EXPECT_EQ(base, saved);
    EXPECT_TRUE(fs::exists(saved));
    EXPECT_EQ(name, dir + "/pic.bmp");
}

TEST_F(DocumentTest, FileOpenOpensTheChosenDesign) {
    auto design = NewTestDesign();
    const std::string path = dir + "/open.wzn";
    ASSERT_TRUE(SaveDesignFile(*design, path));
    std::ostringstream out, err;
    CVexoApp app(out, err);
    CVexoDoc* first = app.OnFileNew();
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(app.GetActiveView()->GetDesign(), first->GetDesign());
    // Cancel: nothing opens, and the design shown runs on (it stands
    // still while the chooser shows).
    CCircuit* shown = first->GetDesign();
    ASSERT_NE(shown->stepTimer, 0);
    EXPECT_FALSE(app.OnFileOpen());
    EXPECT_EQ(app.GetDocuments().size(), 1u);
    // A nonzero step timer means the design is running, so this shows it was started again after
    // the cancelled dialog.
    EXPECT_NE(shown->stepTimer, 0);
    ASSERT_EQ(ui.fileDialogs.size(), 1u);
    EXPECT_EQ(ui.fileDialogs[0].startName, "");
    ui.fileChoices = {path};
    EXPECT_TRUE(app.OnFileOpen());
    // Stops the test here if the second document is missing, because the next line indexes it.
    ASSERT_EQ(app.GetDocuments().size(), 2u);
    EXPECT_EQ(app.GetActiveView()->GetDocument(), app.GetDocuments()[1]);
    // The design services choose files through the same dialog.
    std::string current = "/data/x.bmp";
    // No choice is left in the script, so the dialog counts as cancelled. The null stands where
    // the relative path would be returned, for callers that do not want one.
    EXPECT_FALSE(GetDesignServiceHooks().chooseFile(kFileDialogBitmaps, "", current, nullptr));
    EXPECT_EQ(ui.fileDialogs.back().startName, "/data/x.bmp");
}

}  // namespace
