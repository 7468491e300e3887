// The view's whole-design commands: their enable and check rules, back,
// copying the simulation, stacking order, alignment, the file lock and the
// value lock, the in-place editor's change notification and the commands
// taken without effect.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <set>

#include "app/vexo_doc.h"
#include "core/part_resize.h"
#include "platform/file_io.h"
#include "platform/string_table.h"
#include "shell/view_commands.h"
#include "text/group_box.h"
#include "text/rtf/text_editor_host.h"
#include "text/text_label.h"
#include "support/shell/plain_editor_window.h"
#include "text/value_label.h"
#include "view_editing_fixture.h"

namespace {

namespace fs = std::filesystem;

// An editor window that keeps the colour it is given.
class ColourEditor : public PlainEditorWindow {
public:
    void SetTextColourAll(uint32_t colour) override { textColour = colour; }
    // The start value is neither of the colours the edit test expects, 0x000000 and 0x0000FF, so
    // an editor that was never coloured cannot pass for a coloured one.
    uint32_t textColour = 0xFFFFFFFF;
};

// Stands in for the real editor factory and keeps a way to reach the window it made. Ownership
// goes to the caller with the returned pointer; the placement is ignored because the tests look
// only at the colour.
class ColourEditorFactory : public RichTextEditorFactory {
public:
    std::unique_ptr<RichTextEditorWindow> Create(const EditorPlacement&) override {
        auto w = std::make_unique<ColourEditor>();
        // Taken before the return moves the unique_ptr out. The pointer does not own the window,
        // so it may be used only while the text editor host still keeps that window.
        last = w.get();
        return w;
    }
    ColourEditor* last = nullptr;
};

// A part that records whether the design runs (every part is told when
// the run starts or stops).
class RunWatcher : public CTestConductance {
public:
    // Keeps the calls in order, so a stop followed by a start reads {0, 1} and a missing, doubled
    // or swapped call shows as well.
    void OnViewActivated(int active) override { told.push_back(active); }
    std::vector<int> told;
};

// A part that records the lock changes it is told of.
class LockWatcher : public CTestConductance {
public:
    // Records 1 for a lock and 0 for an unlock. A lock that is tried and taken back therefore
    // reads {1, 0}, which the failure tests below rely on.
    void OnEditLockChanged(int locked) override { told.push_back(locked); }
    std::vector<int> told;
};

// A part whose answer to an edited text the test sets.
class EditJudge : public CTestConductance {
public:
    // Remembers which part the question was about, so a test can tell "asked and refused" from
    // "not asked". The pointer has to be set back to null before each attempt.
    bool AcceptsTextEdit(CPart* edited) override {
        asked = edited;
        return accept;
    }
    bool accept = true;
    CPart* asked = nullptr;
};

// A main frame that shows one part in its property bar.
class ShowingFrame : public MainFrameLink {
public:
    CPart* GetShownPart() override { return shown; }
    // Counts the requests only; the argument is not kept.
    void RefreshPartPane(int) override { ++refreshes; }
    CPart* shown = nullptr;
    int refreshes = 0;
};

// Adds to the editing fixture what the whole-design commands need: labels with or without a resize
// frame, selection by clicks, the stacking list, the state of a command's update request, and a
// temporary folder for the file lock tests.
class ViewDesignCommandsTest : public shelltest::ViewEditingFixture {
protected:
    void TearDown() override {
        // Tests pass in frames and factories that are locals of the test body, and those are gone
        // once TearDown runs. The link and the editor host are reset first, before the base
        // fixture takes its own state down.
        SetMainFrameLink(nullptr);
        GetTextEditorHost().Reset();
        std::error_code ec;
        if (!folder.empty()) {
            // Locking takes the write bits off saved files, so the owner's permissions are added
            // back before the folder is removed. The calls given ec report an error there and do
            // not throw.
            for (const auto& e : fs::recursive_directory_iterator(folder, ec)) fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
            fs::remove_all(folder, ec);
        }
        ViewEditingFixture::TearDown();
    }
    // A text label (foreground layer) at the rectangle; resizable when it
    // has its resize frame.
    CTextLabel* AddLabel(const CRect& r, bool resizable) {
        auto* label = new CTextLabel(Design());
        label->SetCircuit(Design());
        Design()->AddChild(label);
        label->AttachToCircuit(Design());
        label->ResizeTo(r);
        // Taking the resize frame out of the label's children is what makes it fixed in size:
        // IsResizable() is then false, as the Same Size test asserts first.
        if (!resizable)
            for (CPart* c = label->firstChild; c;) {
                // Read before the child may be deleted, since c->next is gone after that.
                CPart* next = c->next;
                if (c->IsKindOf(RUNTIME_CLASS(CPartResize))) {
                    // Unlinked before the delete, so the label's child list does not keep a
                    // pointer to freed memory.
                    label->RemoveChild(c);
                    delete c;
                }
                c = next;
            }
        return label;
    }
    // Selects through the mouse as a user would: a plain click on the first part, then
    // shift-clicks that add the others. The order matters, because the last part clicked becomes
    // the holder's first part, the dominant one for alignment. Each centre must be free of other
    // parts.
    void SelectAll(std::initializer_list<CPart*> parts) {
        bool first = true;
        for (CPart* p : parts) {
            Click(p->bounds.CenterPoint(), first ? 0 : shelltest::kMouseShiftFlag);
            first = false;
        }
    }
    // Lists the group from first to last, which is the order the stacking commands change: the
    // front is the end of the list. The result is a copy, so a caller may remove and delete parts
    // while looping over it.
    std::vector<CPart*> Others() {
        std::vector<CPart*> v;
        for (CPart* p = Design()->GetGroup(kGroupOthers)->firstChild; p; p = p->next) v.push_back(p);
        return v;
    }
    // Sends the update request that a menu or toolbar would send and returns the check mark the
    // view set. Whether the view claimed the request is not looked at here.
    int Checked(int id) {
        FakeCmdUI u(id);
        view->OnCmdMsg(id, kCmdCodeUpdate, &u);
        return u.checked;
    }
    bool Claimed(int id) {
        FakeCmdUI u(id);
        return view->OnCmdMsg(id, kCmdCodeUpdate, &u);
    }
    std::string NewFolder() {
        // mkdtemp writes the unique name over the X's, so this has to be a writable array and not
        // a string literal.
        char name[] = "/tmp/vexo-lockXXXXXX";
        // Remembered for TearDown, which removes this one folder. A second call in the same test
        // would replace the name and leave the first folder behind.
        folder = ::mkdtemp(name);
        return folder;
    }
    static unsigned Mode(const std::string& path) {
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
        // The mask drops the file type and keeps the permission bits: a regular file's 0100640
        // becomes 0640. If stat fails, the expectation above records it and the zeroed struct
        // gives 0.
        return st.st_mode & 07777;
    }

    std::string folder;
};

// --- Enable and check rules ---

TEST_F(ViewDesignCommandsTest, TheArrangeAndLockCommandsFollowTheSelectionAndTheLock) {
    CTextLabel* label = AddLabel(CRect(100, 100, 180, 130), true);
    CTestConductance* resistor = AddPart(CPoint(400, 400));
    auto* box = new CGroupBox;
    box->SetCircuit(Design());
    Design()->AddChild(box);
    box->AttachToCircuit(Design());
    // Placed clear of the label and the resistor, so no part lies inside the box when it is
    // locked.
    box->bounds = CRect(600, 100, 700, 200);
    const int arrange[] = {kCmdBringToFront, kCmdSendToBack, kCmdAlignLeft, kCmdAlignTop,
                           kCmdAlignRight, kCmdAlignBottom, kCmdSameSize};
    struct Row {
        const char* situation;
        std::function<void()> set;
        int arrange, valueLock, pageCommands, lockChecked;
    };
    // The rows depend on their order, as each one changes the state the row before it left. The
    // locked box joins the label that is still selected, the next row only unlocks that box, and
    // the last adds the file lock to the same selection.
    const Row rows[] = {
        {"nothing selected", [] {}, 0, 1, 1, 0},
        {"a component selected (not a foreground part)", [&] { view->SelectPart(resistor, true); resistor->Select(0); }, 0, 1, 1, 0},
        {"a label selected", [&] { view->DeselectAll(true, true); label->Select(0); view->SelectPart(label, true); }, 1, 1, 1, 0},
        {"a locked group box selected first", [&] {
             box->SetLocked(true);
             // Selecting the box leaves the label selected too. Moving it to the back puts it at
             // the start of its list, so a walk over the selected parts comes to it before the
             // label.
             box->Select(0);
             Design()->ReorderPart(box, kReorderToBack);
         }, 0, 1, 1, 0},
        {"an unlocked box with the label", [&] { box->SetLocked(false); }, 1, 1, 1, 0},
        {"the design locked", [&] { Design()->SetStoredFlags(Design()->GetStoredFlags() | kFileLocked); }, 0, 0, 0, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.situation);
        r.set();
        for (int id : arrange) EXPECT_EQ(Enabled(id), r.arrange) << id;
        EXPECT_EQ(Enabled(kCmdValueLock), r.valueLock);
        for (int id : {34204, 34264, 35001}) EXPECT_EQ(Enabled(id), r.pageCommands) << id;
        EXPECT_EQ(Checked(kCmdLockFile), r.lockChecked);
        EXPECT_EQ(Checked(kCmdToggleLock), r.lockChecked);
        // These two do not follow the selection or the lock: the same answer is expected in every
        // row, the locked design included.
        EXPECT_EQ(Enabled(kCmdEditingDisabled), 1);
        EXPECT_EQ(Enabled(kCmdSelectWhenAdding), 1);
        EXPECT_EQ(Checked(kCmdSelectWhenAdding), 0);
    }
}

TEST_F(ViewDesignCommandsTest, TheValueLockTogglesItsFlagAndIsCheckedBy) {
    ShowingFrame frame;
    SetMainFrameLink(&frame);
    EXPECT_EQ(Checked(kCmdValueLock), 0);
    EXPECT_TRUE(view->OnCommand(kCmdValueLock));
    EXPECT_TRUE(Design()->GetStoredFlags() & kValuesLocked);
    EXPECT_EQ(Checked(kCmdValueLock), 1);
    // One toggle must refresh the shown part's pane exactly once, as the lock decides whether its
    // values can be edited.
    EXPECT_EQ(frame.refreshes, 1);
    view->OnCommand(kCmdValueLock);
    EXPECT_FALSE(Design()->GetStoredFlags() & kValuesLocked);
}

TEST_F(ViewDesignCommandsTest, TheNoEffectCommandsAreTakenAndChangeNothing) {
    CTestConductance* a = AddPart(CPoint(200, 200));
    Click(a->bounds.CenterPoint());
    CVexoItem* item = doc.GetItem();
    // Takes the design's stored bytes by way of the clipboard. Comparing them before and after the
    // commands finds a change anywhere in the design, not just in the flags and the selection
    // checked inside the loop.
    const auto archive = [&] {
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(item->CopyToClipboard());
        EXPECT_TRUE(clipboard.GetFormat(kDesignClipboardFormat, bytes));
        return bytes;
    };
    const std::vector<uint8_t> before = archive();
    const uint32_t flags = Design()->GetStoredFlags();
    for (int id : {34204, 34264, 35001, 34189, 34212, 34221, 35020, 36041, 36043, 36050, 36053, 36070, 36074, 36086, 36114}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(view->OnCommand(id));
        EXPECT_TRUE(a->IsSelected());
        EXPECT_EQ(Design()->GetStoredFlags(), flags);
    }
    EXPECT_EQ(archive(), before);
    // Their update requests are claimed and leave the item as it was.
    for (int id : {34212, 36043, 36060, 36114}) {
        SCOPED_TRACE(id);
        FakeCmdUI u(id);
        // An enable or disable would write 1 or 0 over the 7, so finding 7 afterwards proves that
        // the request was claimed without touching the item.
        u.enabled = 7;
        EXPECT_TRUE(view->OnCmdMsg(id, kCmdCodeUpdate, &u));
        EXPECT_EQ(u.enabled, 7);
    }
    // Its neighbours 36050 and 36053 are taken above, so the view must match the ids singly and
    // not as one range.
    EXPECT_FALSE(view->OnCommand(36051));  // not a view command
}

TEST_F(ViewDesignCommandsTest, TheCommandsHaveTheirTexts) {
    // In MFC command strings the text before the newline is the status bar prompt and the text
    // after it the tooltip. The whole string is compared, so a lost tooltip fails too.
    const std::pair<int, const char*> rows[] = {
        {kCmdBack, "Go back to previous toolbar.\nback"},
        {kCmdCopySimulation, "Copy the simulation into the clipboard."},
        {kCmdBringToFront, "Make the selected part appear on top of all other foreground parts."},
        {kCmdAlignLeft, "Align the left edges of the selected parts with the dominant part."},
        {kCmdSameSize, "Make the selected parts the same size as the dominant control."},
        {kCmdLockFile, "Lock/unlock the file."},
        {kCmdUnlockFile, "Unlock the file, clearing the read only attribute."},
        {kCmdToggleLock, "Lock / unlock the file.\nlock/unlock"},
        {kCmdValueLock, "If selected, values cannot be edited."},
        {kCmdEditingDisabled, "Editing is currently disabled for this simulation.\nediting currently disabled"},
        {34221, "Back to main toolbar.\nback to main toolbar"},
        {36114, "Serial communications\nserial communications (see advanced options)"},
    };
    for (const auto& [id, text] : rows) EXPECT_EQ(LoadStringResource(id), text) << id;
}

TEST_F(ViewDesignCommandsTest, BackDropsTheSelection) {
    CTestConductance* a = AddPart(CPoint(200, 200));
    CTestConductance* b = AddPart(CPoint(400, 200));
    SelectAll({a, b});
    ASSERT_NE(view->GetSelection(), nullptr);
    EXPECT_TRUE(view->OnCommand(kCmdBack));
    EXPECT_FALSE(a->IsSelected());
    EXPECT_FALSE(b->IsSelected());
    EXPECT_EQ(view->GetSelection(), nullptr);
    EXPECT_EQ(Design()->copySource, nullptr);
}

// --- Copy Simulation ---

TEST_F(ViewDesignCommandsTest, CopySimulationPutsTheWholeDesignDeselectedOnTheClipboardAndRunsAgain) {
    CTestConductance* a = AddPart(CPoint(200, 200));
    CTestConductance* b = AddPart(CPoint(400, 200));
    auto* watcher = new RunWatcher;
    watcher->AttachToCircuit(Design());
    // Offset moves by a distance, so the target minus the present position brings the part to
    // (600, 600) wherever it was created, clear of the parts that get clicked.
    watcher->Offset(CSize(600 - watcher->bounds.left, 600 - watcher->bounds.top));
    Design()->AddChild(watcher);
    AddWire(CPoint(100, 400), CPoint(300, 400));
    Click(b->bounds.CenterPoint());
    ASSERT_TRUE(b->IsSelected());
    // What the clipboard should hold: the design's own archive with
    // nothing selected, as the document's copy writes it.
    b->Deselect(kDrawNoRedraw);
    ASSERT_TRUE(doc.GetItem()->CopyToClipboard());
    std::vector<uint8_t> expected;
    ASSERT_TRUE(clipboard.GetFormat(kDesignClipboardFormat, expected));
    // Empties the clipboard, so that the bytes read after the command cannot be the expected ones
    // left over from this preparation.
    clipboard.Publish(ClipboardContent{});
    b->Select(kDrawNoRedraw);
    // Drops whatever the watcher was told during the setup; from here on it holds only what the
    // command causes.
    watcher->told.clear();

    EXPECT_TRUE(view->OnCommand(kCmdCopySimulation));
    std::vector<uint8_t> copied;
    ASSERT_TRUE(clipboard.GetFormat(kDesignClipboardFormat, copied));
    EXPECT_EQ(copied, expected);
    // The selection is back, the holder is the view's own again and the
    // design runs.
    EXPECT_TRUE(b->IsSelected());
    EXPECT_FALSE(a->IsSelected());
    ASSERT_NE(view->GetSelection(), nullptr);
    // The selection has to be back in the view's holder as well as in the part's own state,
    // because the view's commands start from the holder.
    EXPECT_EQ(view->GetSelection()->GetFirstPart(), b);
    EXPECT_FALSE(ViewCtx().copyingSimulation);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(watcher->told, (std::vector<int>{0, 1})) << "stopped for the copy, started again";
}

// --- Stacking order ---

TEST_F(ViewDesignCommandsTest, ReorderMovesEverySelectedPartOnceThoughTheListChanges) {
    // Bring to Front moves a to the end of the very list being walked, so a walk that simply
    // followed it would come to a again after d. The expected orders hold only if each selected
    // part moves once.
    CTextLabel* a = AddLabel(CRect(100, 100, 160, 120), false);
    CTextLabel* b = AddLabel(CRect(200, 100, 260, 120), false);
    CTextLabel* c = AddLabel(CRect(300, 100, 360, 120), false);
    CTextLabel* d = AddLabel(CRect(400, 100, 460, 120), false);
    ASSERT_EQ(Others(), (std::vector<CPart*>{a, b, c, d}));
    struct Row {
        int id;
        std::vector<CTextLabel*> selected;
        std::vector<CPart*> after;
    };
    const Row rows[] = {
        // To the end in walk order: a, then b, then c; d stays first.
        {kCmdBringToFront, {a, b, c}, {d, a, b, c}},
        // To the start in walk order: each one found goes before the
        // others, so the three come out reversed.
        {kCmdSendToBack, {a, b, c}, {c, b, a, d}},
    };
    // Moving a, b, c and d to the front in turn restores the start order from any other. After the
    // first row it goes from {d, a, b, c} through {d, b, c, a}, {d, c, a, b} and {d, a, b, c} to
    // {a, b, c, d}.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.id);
        // Back to a, b, c, d.
        for (CTextLabel* p : {a, b, c, d}) Design()->ReorderPart(p, kReorderToFront);
        Design()->Deselect(kDrawNoRedraw);
        for (CTextLabel* p : r.selected) p->Select(kDrawNoRedraw);
        // Only the first part is handed to the view; the others are selected just by their own
        // state. The command must therefore find them in the design and not stop at the part it
        // was given.
        view->SelectPart(r.selected.front(), false);
        EXPECT_TRUE(view->OnCommand(r.id));
        EXPECT_EQ(Others(), r.after);
    }
    // The parts' stored option words are untouched.
    for (CTextLabel* p : {a, b, c, d}) EXPECT_EQ(p->options & kPartPlaceholder, 0);
}

// --- Alignment ---

TEST_F(ViewDesignCommandsTest, AlignMovesTheOtherSelectedPartsToTheDominantEdge) {
    struct Row {
        int id;
        int kind;
    };
    const Row rows[] = {{kCmdAlignLeft, kAlignLeft}, {kCmdAlignTop, kAlignTop}, {kCmdAlignRight, kAlignRight}, {kCmdAlignBottom, kAlignBottom}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.id);
        for (CPart* p : Others()) {
            Design()->RemoveChild(p);
            delete p;
        }
        // After the first row the view's holder still refers to the parts just deleted, so it is
        // dropped before the new ones are clicked.
        view->DropHolder(false);
        // The three labels differ in position, width and height, so no edge lines up by chance.
        // For the right edge, a is 60 wide and must end up from 340 to 400; for the bottom edge it
        // is 30 high and must go from 310 to 340.
        CTextLabel* a = AddLabel(CRect(100, 100, 160, 130), false);
        CTextLabel* b = AddLabel(CRect(230, 210, 270, 260), false);
        CTextLabel* dominant = AddLabel(CRect(330, 320, 400, 340), false);
        const CRect ra = a->bounds, rb = b->bounds, d = dominant->bounds;
        SelectAll({a, b, dominant});  // the last one clicked is the holder's first part
        ASSERT_EQ(view->GetSelection()->GetFirstPart(), dominant);
        EXPECT_TRUE(view->OnCommand(r.id));
        for (auto [part, was] : {std::pair{a, ra}, std::pair{b, rb}}) {
            const CRect now = part->bounds;
            EXPECT_EQ(now.Width(), was.Width());
            EXPECT_EQ(now.Height(), was.Height());
            // Only one axis may move in each case, so the other coordinate is checked against the
            // old place. With the unchanged size above, this fixes the whole rectangle.
            switch (r.kind) {
                case kAlignLeft: EXPECT_EQ(now.left, d.left); EXPECT_EQ(now.top, was.top); break;
                case kAlignTop: EXPECT_EQ(now.top, d.top); EXPECT_EQ(now.left, was.left); break;
                case kAlignRight: EXPECT_EQ(now.right, d.right); EXPECT_EQ(now.top, was.top); break;
                default: EXPECT_EQ(now.bottom, d.bottom); EXPECT_EQ(now.left, was.left); break;
            }
        }
        EXPECT_EQ(dominant->bounds, d);
    }
}

TEST_F(ViewDesignCommandsTest, AlignWithOnePartDoesNothingAndSameSizeOnlyResizesResizableParts) {
    CTextLabel* fixed = AddLabel(CRect(100, 100, 160, 130), false);
    CTextLabel* sizable = AddLabel(CRect(230, 210, 270, 260), true);
    CTextLabel* dominant = AddLabel(CRect(330, 320, 420, 340), true);
    ASSERT_TRUE(sizable->IsResizable());
    ASSERT_FALSE(fixed->IsResizable());
    // A lone selected part is itself the dominant one and has nothing to align with, so its bounds
    // must stay as they are.
    Click(sizable->bounds.CenterPoint());
    const CRect alone = sizable->bounds;
    view->OnCommand(kCmdAlignLeft);
    EXPECT_EQ(sizable->bounds, alone);

    const CRect fixedBefore = fixed->bounds;
    // The dominant label is 420 - 330 = 90 wide and 340 - 320 = 20 high. The sizable one keeps its
    // corner (230, 210) and so ends at (320, 230), while the fixed one is passed over although it
    // is selected.
    SelectAll({fixed, sizable, dominant});
    view->OnCommand(kCmdSameSize);
    EXPECT_EQ(fixed->bounds, fixedBefore);
    EXPECT_EQ(sizable->bounds, CRect(230, 210, 230 + 90, 210 + 20)) << "the dominant's size, its own top-left";
    EXPECT_EQ(dominant->bounds, CRect(330, 320, 420, 340));
}

TEST_F(ViewDesignCommandsTest, TheDesignPageAlignButtonsReachTheView) {
    CTextLabel* a = AddLabel(CRect(100, 100, 160, 130), false);
    CTextLabel* dominant = AddLabel(CRect(330, 320, 400, 340), false);
    SelectAll({a, dominant});
    ASSERT_NE(CCircuit::alignSelectionHook, nullptr);
    // The design's own property command 45137 asks for left edges.
    CCircuit::alignSelectionHook(Design(), kAlignLeft);
    EXPECT_EQ(a->bounds.left, 330);
}

// --- The file lock ---

TEST_F(ViewDesignCommandsTest, LockingASavedDesignMakesItsFileReadOnlyAndTellsEveryPart) {
    auto* watcher = new LockWatcher;
    watcher->AttachToCircuit(Design());
    Design()->AddChild(watcher);
    const std::string path = NewFolder() + "/locked.wzn";
    ASSERT_TRUE(doc.OnSaveDocument(path));
    // Checked before the lock, so that the missing write bits afterwards are known to be the
    // command's doing.
    ASSERT_NE(Mode(path) & 0200, 0u);

    EXPECT_TRUE(view->OnCommand(kCmdLockFile));
    EXPECT_TRUE(Design()->IsLocked());
    EXPECT_EQ(Mode(path) & 0222, 0u);
    EXPECT_EQ(watcher->told, std::vector<int>{1});
    // The file holds the lock: opened again it is locked.
    CVexoDoc other;
    // The lock can be read back only if the flag was already set in the design when the file was
    // written; setting it after a successful save would leave an unlocked design on disk.
    ASSERT_TRUE(other.OnOpenDocument(path));
    EXPECT_TRUE(other.GetDesign()->IsLocked());

    // Unlock asks Save As for the file and clears the read-only bit.
    const std::string copy = folder + "/unlocked.wzn";
    // The answer names a new file, which shows two effects apart: the unlocked design goes to the
    // copy, while the write bit comes back on the file that was locked.
    ui.fileChoices = {copy};
    EXPECT_TRUE(view->OnCommand(kCmdUnlockFile));
    EXPECT_FALSE(Design()->IsLocked());
    ASSERT_EQ(ui.fileDialogs.size(), 1u);
    EXPECT_TRUE(ui.fileDialogs[0].save);
    EXPECT_NE(Mode(path) & 0200, 0u);
    EXPECT_EQ(watcher->told, (std::vector<int>{1, 0}));
    CVexoDoc unlocked;
    ASSERT_TRUE(unlocked.OnOpenDocument(copy));
    EXPECT_FALSE(unlocked.GetDesign()->IsLocked());
}

TEST_F(ViewDesignCommandsTest, TheToggleLocksAndUnlocks) {
    const std::string path = NewFolder() + "/toggle.wzn";
    ASSERT_TRUE(doc.OnSaveDocument(path));
    view->OnCommand(kCmdToggleLock);
    EXPECT_TRUE(Design()->IsLocked());
    EXPECT_EQ(Checked(kCmdToggleLock), 1);
    // This time Save As is answered with the locked file itself, so unlocking has to work when the
    // design is saved over the file that the lock made read-only.
    ui.fileChoices = {path};
    view->OnCommand(kCmdToggleLock);
    EXPECT_FALSE(Design()->IsLocked());
    EXPECT_NE(Mode(path) & 0200, 0u);
}

TEST_F(ViewDesignCommandsTest, ANeverSavedDesignStaysUnlocked) {
    auto* watcher = new LockWatcher;
    watcher->AttachToCircuit(Design());
    Design()->AddChild(watcher);
    // The save dialog is cancelled (no scripted choice).
    EXPECT_FALSE(view->LockFile());
    EXPECT_FALSE(Design()->IsLocked());
    EXPECT_EQ(ui.fileDialogs.size(), 1u);
    // The parts hear of the lock before the save is known to succeed, so giving up must tell them
    // again with 0. Without that second call they would go on as locked in an unlocked design.
    EXPECT_EQ(watcher->told, (std::vector<int>{1, 0}));
}

// A file size limit on this process while it lives, as a full disk
// gives: writing a file past it fails, whoever runs the test.
class ScopedFileSizeLimit {
public:
    // The limit holds for the whole process and every file it writes, so an object of this class
    // should live only around the one save that has to fail.
    explicit ScopedFileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        // Going past the limit raises SIGXFSZ, which ends the process by default. With the signal
        // ignored, the write returns an error instead and the save can report it.
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit is lowered. The hard limit keeps its old value, since a process
        // without privileges could not raise it again in the destructor.
        const rlimit limit{bytes, old_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~ScopedFileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    // A copy would put the old limit and handler back a second time, possibly while the other
    // object still needs its own.
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

private:
    rlimit old_ {};
    void (*oldHandler_)(int) = SIG_DFL;
};

TEST_F(ViewDesignCommandsTest, AFailedSaveLeavesTheFileModeAndTheDesignUnlocked) {
    auto* watcher = new LockWatcher;
    watcher->AttachToCircuit(Design());
    Design()->AddChild(watcher);
    const std::string path = NewFolder() + "/design.wzn";
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("old contents", f);
        std::fclose(f);
    }
    // Set explicitly because the mode fopen gives depends on the umask. The exact 0640 is compared
    // later, so a failed lock may neither drop a bit nor add one.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    // The document names that file.
    doc.SetPathName(path);
    ui.messages.clear();
    {
        // The save cannot write the design whole.
        ScopedFileSizeLimit limit(8);
        EXPECT_FALSE(view->LockFile());
    }
    EXPECT_FALSE(Design()->IsLocked());
    EXPECT_EQ(Mode(path), 0640u);
    EXPECT_EQ(watcher->told, (std::vector<int>{1, 0}));
    EXPECT_FALSE(ui.messages.empty()) << "the save reports its failure";
    std::vector<uint8_t> bytes;
    std::string reason;
    ASSERT_TRUE(ReadFileBytes(path, 1000, bytes, reason));
    // The old file must survive whole, so a save may not cut it short or overwrite it before the
    // new contents are known to be written.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "old contents");
}

// --- The in-place editor's change notification ---

TEST_F(ViewDesignCommandsTest, AnEditedValueLabelTurnsRedWhenItsOwnerRefusesTheText) {
    ColourEditorFactory factory;
    GetTextEditorHost().SetFactory(&factory);
    auto* owner = new EditJudge;
    owner->AttachToCircuit(Design());
    owner->Offset(CSize(200 - owner->bounds.left, 200 - owner->bounds.top));
    Design()->AddChild(owner);
    auto* value = new CValue;
    value->SetCircuit(Design());
    owner->AddChild(value);
    value->bounds = CRect(200, 240, 240, 256);
    ShowingFrame frame;
    frame.shown = owner;
    SetMainFrameLink(&frame);
    ASSERT_TRUE(GetTextEditorHost().Open(*value, EditorPlacement{}));
    // The host made its window through the factory during Open, so this is the window that the
    // view's answer will colour.
    ColourEditor* editor = factory.last;
    ASSERT_NE(editor, nullptr);

    // Refusal comes first, so the accepted text has to turn a red editor black again and not
    // merely leave it uncoloured.
    for (bool accept : {false, true}) {
        SCOPED_TRACE(accept);
        owner->accept = accept;
        owner->asked = nullptr;
        EXPECT_TRUE(view->OnCommand(kCmdAnswerEdited));
        EXPECT_EQ(owner->asked, value);
        // Colours are in the Windows COLORREF order with red in the lowest byte, so 0x0000FF is
        // red and not blue.
        EXPECT_EQ(editor->textColour, accept ? 0x000000u : 0x0000FFu);
    }
    // A text that is not the shown part's is not asked about.
    frame.shown = AddPart(CPoint(600, 600));
    owner->asked = nullptr;
    // The frame now shows another part than the label's owner. The result of -1 and the null in
    // asked together show that the view stopped before putting the question.
    EXPECT_EQ(view->AnswerEdited(), -1);
    EXPECT_EQ(owner->asked, nullptr);
    // Done while the label still exists, so the host lets go of it before the fixture takes the
    // design down.
    GetTextEditorHost().Forget(*value);
}

}  // namespace
