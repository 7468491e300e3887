// Undo snapshots of the document's item and the design on the clipboard:
// the two buffers through change, undo and redo sequences, the modified
// flag after a restore, a failing snapshot, the design format's bytes, and
// clipboard data from elsewhere that is damaged.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "app/vexo_doc.h"
#include "core/circuit.h"
#include "core/context.h"
#include "core/design_file.h"
#include "core/design_snapshot.h"
#include "graphics/bitmap.h"
#include "platform/archive.h"
#include "platform/random.h"
#include "platform/services.h"
#include "platform/string_table.h"
#include "support/core/file_text.h"
#include "support/core/net_fixtures.h"
#include "support/core/test_components.h"

namespace {

// A part whose stored form fails while `failing` is set (a snapshot that
// cannot be written).
class CFailingPart : public CPart {
public:
    DECLARE_SERIAL(CFailingPart)
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring() && failing) throw std::bad_alloc();
        CPart::Serialize(ar);
    }
    static inline bool failing = false;
};
IMPLEMENT_SERIAL(CFailingPart, CPart, 2)

// The design's stored form without its run state (whether it steps when
// idle, records, buzzes), which run control changes as it goes.
std::vector<uint8_t> DesignBytes(CCircuit* design) {
    const int idle = std::exchange(design->idleStepRequest, 0);
    const int recording = std::exchange(design->recording, 0);
    const int buzzer = std::exchange(design->buzzerOn, 0);
    std::vector<uint8_t> bytes = SaveDesignToBytes(*design);
    design->idleStepRequest = idle;
    design->recording = recording;
    design->buzzerOn = buzzer;
    return bytes;
}

// Where two byte strings first differ (for the failure message).
std::string FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    std::string text = "sizes " + std::to_string(a.size()) + "/" + std::to_string(b.size()) + ", first difference at " +
                       std::to_string(i) + ":";
    for (size_t k = i; k < i + 8 && k < a.size(); ++k) text += " " + std::to_string(a[k]);
    text += " /";
    for (size_t k = i; k < i + 8 && k < b.size(); ++k) text += " " + std::to_string(b[k]);
    return text;
}

// Adds a conductance of the given value: a change the design file keeps.
void AddConductance(CCircuit* design, double siemens, int x) {
    auto* part = new CTestConductance;
    part->conductance = siemens;
    part->AttachToCircuit(design);
    part->Offset(CSize(x, 40));
    design->AddChild(part);
}

class UndoTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetCoreContext();
        RegisterTestPictures();
        ASSERT_TRUE(doc.OnNewDocument());
    }
    void TearDown() override {
        CFailingPart::failing = false;
        ResetCoreContext();
    }
    CCircuit* Design() { return doc.GetDesign(); }
    // One committed change: a new part, then the commit an edit ends with.
    void Change(double siemens) {
        AddConductance(Design(), siemens, 40 + 40 * static_cast<int>(siemens));
        Design()->SetModifiedAndSnapshot();
    }

    ScriptedUiService ui;
    ServiceScope scope{&ui};
    CVexoDoc doc;
};

TEST_F(UndoTest, ANewDesignHasNeitherUndoNorRedo) {
    CVexoItem* item = doc.GetItem();
    EXPECT_FALSE(item->CanUndo());
    EXPECT_FALSE(item->CanRedo());
    EXPECT_TRUE(item->PreviousSnapshot().empty());
    EXPECT_FALSE(item->CurrentSnapshot().empty());
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(UndoTest, SequencesOfChangesUndoAndRedo) {
    // 'c' a change (states 1, 2, ... in order), 's' a commit that changed
    // nothing (a click that drew no wire), 'u' undo, 'r' redo; the design
    // ends in state `expect`, whose bytes were recorded when the design
    // first reached it.
    struct Case {
        const char* steps;
        int expect;
        bool canUndo;
        bool canRedo;
    };
    const Case cases[] = {
        {"c", 1, true, false},
        {"cu", 0, false, true},
        {"cur", 1, true, false},
        {"curu", 0, false, true},
        {"cc", 2, true, false},
        {"ccu", 1, false, true},
        {"ccur", 2, true, false},
        {"cuc", 2, true, false},   // the restored state is the previous one
        {"cucu", 0, false, true},  // back to before the second change, no further
        // A commit of nothing is no step: Undo goes back past it to before
        // the change.
        {"cs", 1, true, false},
        {"csu", 0, false, true},
        {"csur", 1, true, false},
        {"ccsu", 1, false, true},
        {"cscsu", 1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps);
        CVexoDoc fresh;
        ASSERT_TRUE(fresh.OnNewDocument());
        std::vector<std::vector<uint8_t>> states{DesignBytes(fresh.GetDesign())};
        int changes = 0;
        for (const char* s = c.steps; *s; ++s) {
            CVexoItem* item = fresh.GetItem();
            if (*s == 'c') {
                ++changes;
                AddConductance(fresh.GetDesign(), changes, 40 * changes);
                fresh.GetDesign()->SetModifiedAndSnapshot();
                states.push_back(DesignBytes(fresh.GetDesign()));
            } else if (*s == 's') {
                fresh.GetDesign()->SetModifiedAndSnapshot();
            } else if (*s == 'u') {
                ASSERT_TRUE(item->CanUndo());
                ASSERT_EQ(item->RestoreSnapshot(true), 1);
            } else {
                ASSERT_TRUE(item->CanRedo());
                ASSERT_EQ(item->RestoreSnapshot(false), 1);
            }
        }
        const std::vector<uint8_t> now = DesignBytes(fresh.GetDesign());
        const std::vector<uint8_t>& want = states[static_cast<size_t>(c.expect)];
        EXPECT_TRUE(now == want) << FirstDifference(now, want);
        EXPECT_EQ(fresh.GetItem()->CanUndo(), c.canUndo);
        EXPECT_EQ(fresh.GetItem()->CanRedo(), c.canRedo);
        EXPECT_EQ(fresh.GetDesign()->document, &fresh);
        // Modified exactly when the design is not the new document's.
        EXPECT_EQ(fresh.IsModified(), c.expect != 0);
    }
}

TEST_F(UndoTest, EditsAndRestoresMarkTheDocumentModified) {
    // The commit that ends every edit marks the document.
    Design()->OnCircuitEdited();
    Design()->pendingChange = 1;
    Design()->ToggleEditSuspend(true);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(Design()->pendingChange, 0);
    ASSERT_TRUE(doc.GetItem()->CanUndo());

    // A restored state that differs from the document's file must be
    // offered for saving on close; back at the file's state it needs none.
    ASSERT_EQ(doc.GetItem()->RestoreSnapshot(true), 1);
    EXPECT_FALSE(doc.IsModified());
    doc.SetModifiedFlag(false);
    ASSERT_EQ(doc.GetItem()->RestoreSnapshot(false), 1);
    EXPECT_TRUE(doc.IsModified());
    ui.answers = {MessageAnswer::Cancel};
    EXPECT_FALSE(doc.CanCloseFrame());
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0], "Save changes to Untitled?");
}

TEST_F(UndoTest, ALockedDesignIsMarkedButTakesNoSnapshot) {
    Change(1);
    const std::vector<uint8_t> current = doc.GetItem()->CurrentSnapshot();
    doc.SetModifiedFlag(false);
    Design()->ToggleFlags(kFileLocked);
    AddConductance(Design(), 5, 200);
    Design()->pendingChange = 1;
    Design()->SetModifiedAndSnapshot();
    EXPECT_EQ(doc.GetItem()->CurrentSnapshot(), current);
    EXPECT_EQ(Design()->pendingChange, 0);
    EXPECT_FALSE(doc.IsModified());  // a locked document only takes a clear
}

TEST_F(UndoTest, AFailingSnapshotSwitchesUndoOffOnceAndLeavesTheDesign) {
    Change(1);
    auto* failing = new CFailingPart;
    failing->bounds = CRect(300, 300, 320, 320);
    Design()->AddChild(failing);
    const std::vector<uint8_t> before = [&] {
        CFailingPart::failing = false;
        return DesignBytes(Design());
    }();
    CFailingPart::failing = true;
    EXPECT_EQ(doc.GetItem()->SaveUndoSnapshot(), 0);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0], LoadStringResource(kIdsUndoSwitchedOff));
    EXPECT_TRUE(doc.GetItem()->IsUndoDisabled());
    EXPECT_FALSE(doc.GetItem()->CanUndo());
    EXPECT_FALSE(doc.GetItem()->CanRedo());
    EXPECT_TRUE(doc.GetItem()->PreviousSnapshot().empty());
    EXPECT_TRUE(doc.GetItem()->CurrentSnapshot().empty());
    // Off for good: no further message, no restore.
    EXPECT_EQ(doc.GetItem()->SaveUndoSnapshot(), 0);
    EXPECT_EQ(doc.GetItem()->RestoreSnapshot(true), 0);
    EXPECT_EQ(ui.messages.size(), 1u);
    CFailingPart::failing = false;
    EXPECT_EQ(DesignBytes(Design()), before);
}

TEST_F(UndoTest, ABrokenSnapshotIsNotRestored) {
    Change(1);
    Change(2);
    const std::vector<uint8_t> before = DesignBytes(Design());
    // The previous buffer loses its tail (as memory that ran out would
    // leave it): the restore fails, undo goes off, the design stays.
    auto& previous = const_cast<std::vector<uint8_t>&>(doc.GetItem()->PreviousSnapshot());
    previous.resize(previous.size() / 2);
    EXPECT_EQ(doc.GetItem()->RestoreSnapshot(true), 0);
    EXPECT_EQ(ui.messages, std::vector<std::string>{LoadStringResource(kIdsUndoSwitchedOff)});
    EXPECT_TRUE(doc.GetItem()->IsUndoDisabled());
    EXPECT_EQ(DesignBytes(Design()), before);
}

TEST_F(UndoTest, OpeningAFileTakesTheFirstSnapshot) {
    char pattern[] = "/tmp/vexo-undo-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string path = std::string(pattern) + "/d.wzn";
    Change(1);
    ASSERT_TRUE(doc.OnSaveDocument(path));
    CVexoDoc opened;
    ASSERT_TRUE(opened.OnOpenDocument(path));
    EXPECT_FALSE(opened.IsModified());
    EXPECT_FALSE(opened.GetItem()->CanUndo());
    EXPECT_FALSE(opened.GetItem()->CurrentSnapshot().empty());
    std::filesystem::remove_all(pattern);
}

// Right after a design file opens, the state its file holds is known: a
// change taken back by Undo leaves the document unmodified, as it does
// after a save, and Redo marks it again. The file leaves out which parts
// are selected, the snapshots keep it: a selection made after the last
// step and saved with the design, or changed after the save, keeps no
// mark on a design Undo takes back to what its file holds. A design saved
// after an Undo holds the step Undo reached.
TEST_F(UndoTest, AnOpenedFileIsTheStateUndoReturnsTo) {
    char pattern[] = "/tmp/vexo-undo-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string path = std::string(pattern) + "/d.wzn";
    Change(1);
    Change(2);
    ASSERT_TRUE(doc.OnSaveDocument(path));
    // 'd' deletes the first selected part and commits, 'c' adds one, 'o'
    // turns the indestructible option over and commits, 'u' undoes, 'r'
    // redoes, 's' selects the first part and 'n' clears the selection
    // (neither is a step), 'S' saves; `modified` after the steps.
    struct Case {
        const char* steps;
        bool modified;
    };
    const Case cases[] = {
        {"d", true}, {"du", false}, {"dur", true}, {"duru", false},
        {"c", true}, {"cu", false}, {"dd", true},  {"ddu", true},
        {"Sou", false},  {"sSou", false}, {"sSour", true}, {"sSnou", false}, {"sSnour", true},
        {"snSou", false}, {"sSo", true},   {"sSouo", true}, {"ouSr", true},   {"ouSrou", true},
        {"ouSou", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps);
        CVexoDoc opened;
        ASSERT_TRUE(opened.OnOpenDocument(path));
        ASSERT_FALSE(opened.IsModified());
        for (const char* s = c.steps; *s; ++s) {
            CCircuit* design = opened.GetDesign();
            CVexoItem* item = opened.GetItem();
            if (*s == 'd') {
                CPart* first = design->GetGroup(kGroupComponents)->firstChild;
                ASSERT_NE(first, nullptr);
                first->Select(0x80000);
                design->DeleteSelection(0);
                design->SetModifiedAndSnapshot();
            } else if (*s == 'c') {
                AddConductance(design, 5, 300);
                design->SetModifiedAndSnapshot();
            } else if (*s == 'o') {
                design->ToggleFlags(kIndestructible);
                design->SetModifiedAndSnapshot();
            } else if (*s == 's') {
                design->GetGroup(kGroupComponents)->firstChild->Select(0x80000);
            } else if (*s == 'n') {
                design->Deselect(0x80000);
            } else if (*s == 'S') {
                ASSERT_TRUE(opened.OnSaveDocument(path));
            } else {
                ASSERT_EQ(item->RestoreSnapshot(*s == 'u'), 1);
            }
        }
        EXPECT_EQ(opened.IsModified(), c.modified);
    }
    std::filesystem::remove_all(pattern);
}

// --- Clipboard ---

class ClipboardTest : public UndoTest {
protected:
    Clipboard clipboard;
    ServiceScope clipScope{nullptr, nullptr, nullptr, &clipboard};
};

TEST_F(ClipboardTest, TheDesignFormatHoldsOneArchivedDesign) {
    Change(1);
    ASSERT_TRUE(doc.GetItem()->CopyToClipboard());
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(clipboard.GetFormat(kDesignClipboardFormat, bytes));
    const uint8_t lead[] = {0xFF, 0xFF, 0x02, 0x00, 0x08, 0x00, 'C', 'C', 'i', 'r', 'c', 'u', 'i', 't'};
    ASSERT_GE(bytes.size(), sizeof lead);
    EXPECT_TRUE(std::equal(std::begin(lead), std::end(lead), bytes.begin()));
    EXPECT_TRUE(IsDesignOnClipboard());
    std::unique_ptr<CCircuit> pasted = PasteDesignFromClipboard();
    ASSERT_NE(pasted, nullptr);
    const std::vector<uint8_t> pastedBytes = DesignBytes(pasted.get());
    const std::vector<uint8_t> designBytes = DesignBytes(Design());
    EXPECT_TRUE(pastedBytes == designBytes) << FirstDifference(pastedBytes, designBytes);

    // Text put on the clipboard replaces the design.
    clipboard.SetText("plain");
    EXPECT_FALSE(IsDesignOnClipboard());
    EXPECT_EQ(PasteDesignFromClipboard(), nullptr);
}

TEST_F(ClipboardTest, CopyPublishesTheSelectionAndLeavesTheDesign) {
    AddConductance(Design(), 1, 40);
    AddConductance(Design(), 2, 120);
    AddConductance(Design(), 3, 200);
    Design()->SetModifiedAndSnapshot();
    // Select the second and third parts.
    std::vector<CComponent*> parts;
    for (CPart* p = Design()->GetGroup(kGroupComponents)->firstChild; p; p = p->next)
        parts.push_back(static_cast<CComponent*>(p));
    ASSERT_EQ(parts.size(), 3u);
    for (CComponent* c : parts)
        if (static_cast<CTestConductance*>(c)->conductance > 1.5) c->Select(kDrawNoRedraw);
    const std::vector<uint8_t> before = DesignBytes(Design());
    const std::vector<uint8_t> snapshotBefore = doc.GetItem()->CurrentSnapshot();

    std::unique_ptr<CCircuit> clone = PrepareSelectionCopy(Design(), false);
    ASSERT_NE(clone, nullptr);
    ASSERT_TRUE(PublishSelectionCopy(doc.GetItem(), clone.get()));
    EXPECT_EQ(Design()->copySource, nullptr);
    EXPECT_FALSE(IsCopyMode());
    EXPECT_EQ(DesignBytes(Design()), before);
    EXPECT_EQ(doc.GetItem()->CurrentSnapshot(), snapshotBefore);

    std::unique_ptr<CCircuit> pasted = PasteDesignFromClipboard();
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(DesignBytes(pasted.get()), DesignBytes(clone.get()));
    std::vector<double> values;
    std::vector<uint32_t> numbers;
    for (CPart* p = pasted->GetGroup(kGroupComponents)->firstChild; p; p = p->next) {
        values.push_back(static_cast<CTestConductance*>(p)->conductance);
        numbers.push_back(static_cast<CComponent*>(p)->componentNumber);
        EXPECT_FALSE(p->IsSelected());
    }
    std::sort(values.begin(), values.end());
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(values, (std::vector<double>{2, 3}));
    EXPECT_EQ(numbers, (std::vector<uint32_t>{1, 2}));

    // Nothing selected: nothing to copy.
    for (CComponent* c : parts) c->Deselect(kDrawNoRedraw);
    EXPECT_EQ(PrepareSelectionCopy(Design(), false), nullptr);
}

TEST_F(ClipboardTest, ThePictureIsAPngOfTheRenderedSize) {
    Change(1);
    ASSERT_TRUE(doc.GetItem()->CopyToClipboard());
    std::vector<uint8_t> png;
    ASSERT_TRUE(clipboard.GetPng(png));
    CRect area;
    CBitmap bitmap;
    RenderCircuitToBitmap(area, bitmap, Design(), Design()->GetFlags(), true, false);
    char pattern[] = "/tmp/vexo-clip-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string path = std::string(pattern) + "/clip.png";
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }
    const std::string command = "identify -format '%m %w %h' '" + path + "' 2>&1";
    const std::string answer = RunShellCommand(command).out;
    EXPECT_EQ(answer, "PNG " + std::to_string(bitmap.Width()) + " " + std::to_string(bitmap.Height()));
    std::filesystem::remove_all(pattern);
}

TEST_F(ClipboardTest, OnlyTheBitmapFormatIsRendered) {
    Change(1);
    std::vector<uint8_t> bitmap;
    ASSERT_TRUE(doc.GetItem()->RenderFormat(kClipboardBitmap, bitmap));
    const uint8_t signature[] = {0x89, 'P', 'N', 'G'};
    ASSERT_GE(bitmap.size(), sizeof signature);
    EXPECT_TRUE(std::equal(std::begin(signature), std::end(signature), bitmap.begin()));
    for (int format : {kClipboardDib, kClipboardPalette, 1, 3}) {
        SCOPED_TRACE(format);
        std::vector<uint8_t> out{1, 2, 3};
        EXPECT_FALSE(doc.GetItem()->RenderFormat(format, out));
        EXPECT_TRUE(out.empty());
    }
    // In copy mode the copy source is drawn: an empty one gives no picture.
    CCircuit empty;
    empty.InitDefaults();
    Design()->copySource = &empty;
    SetCopyMode(true);
    std::vector<uint8_t> none;
    EXPECT_FALSE(doc.GetItem()->RenderFormat(kClipboardBitmap, none));
    SetCopyMode(false);
    Design()->copySource = nullptr;
}

TEST_F(ClipboardTest, DamagedClipboardDataGivesNoDesign) {
    Change(1);
    Change(2);
    ASSERT_TRUE(doc.GetItem()->CopyToClipboard());
    std::vector<uint8_t> good;
    ASSERT_TRUE(clipboard.GetFormat(kDesignClipboardFormat, good));
    auto offer = [&](std::vector<uint8_t> bytes) {
        ClipboardContent content;
        content.formats[kDesignClipboardFormat] = std::move(bytes);
        clipboard.Publish(content);
        return PasteDesignFromClipboard();
    };
    // Every cut of the archive.
    for (size_t n = 0; n < good.size(); n += 7) {
        SCOPED_TRACE(n);
        EXPECT_EQ(offer(std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(n))), nullptr);
    }
    // Random bytes behind the class record.
    Random random(7);
    for (int round = 0; round < 50; ++round) {
        std::vector<uint8_t> bytes(good.begin(), good.begin() + 14);
        for (int i = 0; i < 200; ++i) bytes.push_back(static_cast<uint8_t>(random.Next()));
        EXPECT_EQ(offer(bytes), nullptr);
    }
    // Huge counts: a long string length and a class name of 0xFFFF bytes.
    std::vector<uint8_t> huge = {0xFF, 0xFF, 0x02, 0x00, 0xFF, 0xFF, 'C', 'C'};
    EXPECT_EQ(offer(huge), nullptr);
    std::vector<uint8_t> longString(good.begin(), good.begin() + 14);
    for (uint8_t b : {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}) longString.push_back(b);
    EXPECT_EQ(offer(longString), nullptr);
    // The whole archive still reads.
    EXPECT_NE(offer(good), nullptr);
}

}  // namespace
