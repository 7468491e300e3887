// The document without windows: opening, saving, reloading and closing a
// design file, the transfer state around it, and the messages it gives.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/app_services.h"
#include "app/vexo_doc.h"
#include "core/circuit.h"
#include "core/component.h"
#include "core/context.h"
#include "core/design_file.h"
#include "core/terminal.h"
#include "platform/archive.h"
#include "platform/services.h"
#include "platform/string_table.h"
#include "support/core/design_fixtures.h"
#include "support/core/net_fixtures.h"
#include "support/core/test_components.h"

namespace fs = std::filesystem;

namespace {

// Reads the whole file without translating line ends. A file that cannot be opened yields an empty
// vector, just as an empty file does, so a comparison of contents means something only when the
// file is known to hold data.
std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Replaces whatever the file held. The stream closes at the end of the function, so the bytes have
// been handed to the system before a test opens the path.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Gives each test a fresh core context and a temporary folder holding one saved design, `good`.
// Messages land in the scripted `ui`, where a test compares them or clears them between steps.
class VexoDocTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The core context is shared by the whole process, so it is reset before a test and again
        // after it; otherwise a version word or transfer flag left by one test would reach the
        // next.
        ResetCoreContext();
        char pattern[] = "/tmp/vexo-doc-XXXXXX";
        // mkdtemp writes the chosen name over the X's, which is why the pattern is a local array
        // and not a string literal.
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
        auto design = NewTestDesign();
        // The title and grid size are set here so that the first test can recognise them after an
        // open.
        design->SetTitle("Saved by the test");
        design->gridSize = 16;
        good = dir + "/good.wzn";
        ASSERT_TRUE(SaveDesignFile(*design, good));
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload does not throw, so a failed cleanup cannot hide the test's own
        // result. Files that a test made read-only still go, because deleting needs write
        // permission on the folder, not on the file.
        fs::remove_all(dir, ec);
        ResetCoreContext();
    }
    // Ends every message with a line break, so an exact comparison must include the final "\n",
    // and two identical messages read as the text twice. No messages give an empty string.
    std::string Messages() const {
        std::string all;
        for (const std::string& m : ui.messages) all += m + "\n";
        return all;
    }

    ScriptedUiService ui;
    // Declared after `ui`, whose address it takes: members are built in this order and destroyed
    // in reverse, so the scope ends while the service still exists.
    ServiceScope scope{&ui};
    std::string dir;
    std::string good;
};

TEST_F(VexoDocTest, OpenReadsTheDesignThroughTheItem) {
    CVexoDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(good)) << Messages();
    ASSERT_NE(doc.GetDesign(), nullptr);
    EXPECT_EQ(doc.GetDesign()->GetTitle(), "Saved by the test");
    EXPECT_EQ(doc.GetDesign()->gridSize, 16);
    EXPECT_EQ(doc.GetDesign()->document, &doc);
    EXPECT_EQ(doc.GetPathName(), good);
    EXPECT_FALSE(doc.IsModified());
    // The transfer state is back to its resting values.
    EXPECT_EQ(Ctx().fileVersion, kThisFileVersion);
    EXPECT_FALSE(Ctx().wholeDesignTransfer);
    EXPECT_TRUE(ui.messages.empty()) << Messages();
}

// The shipped examples were saved in the middle of an edit, with every
// terminal's indicator off. Opened, each terminal that shows its net's
// indicator has it back (a run then shows the bar voltmeters at once); the
// other end of a joined pair stays without one.
TEST_F(VexoDocTest, AnOpenedDesignShowsItsIndicatorsAsAfterAnEdit) {
    CVexoDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(std::string(VEXO_SOURCE_DIR) + "/examples/voltage-divider.wzn")) << Messages();
    int shown = 0, partners = 0;
    for (CPart* p = doc.GetDesign()->GetGroup(kGroupComponents)->firstChild; p; p = p->next) {
        auto* c = dynamic_cast<CComponent*>(p);
        // The cast gives null for a part that is not a component; testing `c` in the loop
        // condition skips such a part.
        for (int i = 0; c && i < c->GetTerminalCount(); ++i) {
            CTerminal* t = c->GetTerminal(i);
            // A terminal that is its own display partner shows the indicator itself. Any other
            // leaves it to its partner and must carry no marker.
            if (t->GetDisplayPartner() == t) {
                EXPECT_EQ(t->markerCode, kMarkerPlain);
                ++shown;
            } else {
                EXPECT_EQ(t->markerCode, kMarkerNone);
                ++partners;
            }
        }
    }
    // Both kinds must occur in the example, or the loop above would pass without having checked
    // one of the two rules.
    EXPECT_GT(shown, 0);
    EXPECT_GT(partners, 0);
    // Putting the indicators back is part of opening and must not count as an edit.
    EXPECT_FALSE(doc.IsModified());
}

// A design opened or saved under a relative name keeps its absolute path,
// so that the recent-file list and a reload find it from any folder.
TEST_F(VexoDocTest, ARelativeNameBecomesAnAbsolutePath) {
    const fs::path before = fs::current_path();
    fs::create_directory(dir + "/ex");
    fs::copy_file(good, dir + "/ex/fuse.wzn");
    fs::current_path(dir);
    CVexoDoc doc;
    // The results are kept and asserted after the old folder is restored. A failing ASSERT returns
    // at once, and would leave the process working in a folder that TearDown deletes.
    const bool opened = doc.OnOpenDocument("ex/../ex/fuse.wzn");
    const std::string openedPath = doc.GetPathName();
    const bool saved = doc.OnSaveDocument("./ex/copy.wzn");
    fs::current_path(before);
    ASSERT_TRUE(opened) << Messages();
    ASSERT_TRUE(saved) << Messages();
    // The name is joined to the current folder and then normalised: "ex/../ex/fuse.wzn" becomes
    // dir + "/ex/fuse.wzn". The save below does the same with "./ex/copy.wzn", and the document
    // takes over that new path.
    EXPECT_EQ(openedPath, dir + "/ex/fuse.wzn");
    EXPECT_EQ(doc.GetPathName(), dir + "/ex/copy.wzn");
    // A path that is already absolute is normalised too: the "/./" disappears.
    CVexoDoc again;
    ASSERT_TRUE(again.OnOpenDocument(dir + "/ex/./fuse.wzn"));
    EXPECT_EQ(again.GetPathName(), dir + "/ex/fuse.wzn");
    // From another folder the path still names the file.
    EXPECT_TRUE(again.Reload());
}

TEST_F(VexoDocTest, OpeningLeavesTheFileAsItWas) {
    ASSERT_EQ(::chmod(good.c_str(), 0444), 0);
    struct stat before {};
    ASSERT_EQ(::stat(good.c_str(), &before), 0);
    const std::vector<uint8_t> bytes = ReadBytes(good);
    CVexoDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(good));
    struct stat after {};
    ASSERT_EQ(::stat(good.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);  // still read-only
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    // The nanoseconds are compared as well, since a rewrite within the same second would leave
    // tv_sec equal.
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(ReadBytes(good), bytes);
    // The folder still has one entry, so opening left no temporary or backup file beside the
    // design.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(VexoDocTest, FilesThatHoldNoLoadableDesignAreRefusedWithAMessage) {
    DesignFixture later;
    // With this entry the load refuses the file as coming from a more recent version, although its
    // bytes are otherwise built as a design file.
    later.productEntry = 0x20C2;
    std::vector<uint8_t> valid = ReadBytes(good);
    std::vector<uint8_t> truncated(valid.begin(), valid.begin() + static_cast<long>(valid.size() / 2));
    std::vector<uint8_t> garbage(300);
    // A fixed pattern keeps the test repeatable: the bytes start 11, 48, 85 and wrap at 256.
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<uint8_t>(i * 37 + 11);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* message;
    };
    const Case cases[] = {
        {"later.wzn", BuildDesignFileBytes(later), "more recent version"},
        {"truncated.wzn", truncated, "Cannot open"},
        {"garbage.wzn", garbage, "Cannot open"},
        {"empty.wzn", {}, "Cannot open"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui.messages.clear();
        const std::string path = dir + "/" + c.name;
        WriteBytes(path, c.bytes);
        CVexoDoc doc;
        EXPECT_FALSE(doc.OnOpenDocument(path));
        EXPECT_EQ(doc.GetDesign(), nullptr);
        EXPECT_NE(Messages().find(c.message), std::string::npos) << Messages();
        // The transfer state must return to its resting values on the failure path too, because
        // the next load or save starts from it.
        EXPECT_EQ(Ctx().fileVersion, kThisFileVersion);
        EXPECT_FALSE(Ctx().wholeDesignTransfer);
        EXPECT_EQ(ReadBytes(path), c.bytes);
    }
    ui.messages.clear();
    CVexoDoc missing;
    EXPECT_FALSE(missing.OnOpenDocument(dir + "/none.wzn"));
    EXPECT_NE(Messages().find("none.wzn"), std::string::npos);
    ui.messages.clear();
    EXPECT_FALSE(missing.OnOpenDocument(dir));  // a folder
    EXPECT_NE(Messages().find("Cannot open"), std::string::npos);
    // An open without a file: the embedded-object message, no design.
    ui.messages.clear();
    // The document is given a design first, so that the null check below shows the open with an
    // empty name dropped it.
    ASSERT_TRUE(missing.OnNewDocument());
    EXPECT_FALSE(missing.OnOpenDocument(""));
    EXPECT_EQ(missing.GetDesign(), nullptr);
    EXPECT_EQ(ui.messages, (std::vector<std::string>{LoadStringResource(kIdsNoEmbeddedData)}));
    EXPECT_NE(Messages().find("16 bit version"), std::string::npos);
}

TEST_F(VexoDocTest, LoadWarningsAreShownAfterTheLoad) {
    DesignFixture fixture;
    fixture.unknownChild = true;  // a part of a class this program does not have
    const std::string path = dir + "/unknown-part.wzn";
    WriteBytes(path, BuildDesignFileBytes(fixture));
    CVexoDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path)) << Messages();
    ASSERT_EQ(ui.messages.size(), 1u) << Messages();
    // rfind with position 0 compares only the start of the message. The heading and path are
    // fixed; the wording of the warnings that follow is left open.
    EXPECT_EQ(ui.messages[0].rfind("Warnings generated when opening simulation: " + path + "\n", 0), 0u)
        << ui.messages[0];
    EXPECT_TRUE(ui.Warnings().empty());
}

TEST_F(VexoDocTest, SaveReloadAndClose) {
    CVexoDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    doc.GetDesign()->SetTitle("First");
    const std::string path = dir + "/new.wzn";
    ASSERT_TRUE(doc.OnSaveDocument(path)) << Messages();
    EXPECT_EQ(doc.GetPathName(), path);
    EXPECT_TRUE(doc.FileExists());
    // The saved file is a design file like any other.
    DesignLoadResult loaded = LoadDesignFile(path);
    ASSERT_NE(loaded.design, nullptr) << loaded.error;
    EXPECT_EQ(loaded.design->GetTitle(), "First");

    // This change is never saved. Finding "First" again after Reload shows that the design came
    // from disk and the edit was discarded.
    doc.GetDesign()->SetTitle("Changed");
    ASSERT_TRUE(doc.Reload());
    EXPECT_EQ(doc.GetDesign()->GetTitle(), "First");

    doc.OnCloseDocument();
    EXPECT_EQ(doc.GetDesign(), nullptr);
    // Nothing here deletes the file; after the close the document no longer refers to it, so there
    // is nothing to find or reload.
    EXPECT_FALSE(doc.FileExists());
    EXPECT_FALSE(doc.Reload());
}

TEST_F(VexoDocTest, ReadOnlyFilesAndLockedDesignsAreNotSaved) {
    CVexoDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(good));
    const std::vector<uint8_t> bytes = ReadBytes(good);
    ASSERT_EQ(::chmod(good.c_str(), 0444), 0);
    // Makes the design differ from the file, so a save that went through by mistake would show in
    // the bytes.
    doc.GetDesign()->SetTitle("Changed");
    EXPECT_FALSE(doc.DoFileSave());
    EXPECT_EQ(Messages(), "Unable to write to " + good + ", it is read-only or opened by someone else.\n");
    EXPECT_EQ(ReadBytes(good), bytes);

    ui.messages.clear();
    // The file is made writable again before the design is locked, so the second refusal can come
    // only from the lock.
    ASSERT_EQ(::chmod(good.c_str(), 0644), 0);
    doc.GetDesign()->ToggleFlags(kFileLocked);
    EXPECT_FALSE(doc.DoFileSave());
    EXPECT_EQ(Messages(), "This file is locked, and cannot be saved.\n");
    EXPECT_EQ(ReadBytes(good), bytes);
}

// A save that fails for another reason than a file that may not be
// written says that reason, in one line and once.
TEST_F(VexoDocTest, ASaveThatFailsGivesTheSystemsReasonInOneLine) {
    CVexoDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(good));
    { std::ofstream(dir + "/not-a-folder") << "x"; }
    // The two links point at each other, so resolving either name never ends and the system
    // reports a loop. A link may be created before its target exists.
    fs::create_symlink("loop-b.wzn", dir + "/loop-a.wzn");
    fs::create_symlink("loop-a.wzn", dir + "/loop-b.wzn");
    // Each path brings out a different system error. /dev/full can be opened, but writes to it
    // fail for lack of space; the others fail while the path is resolved. One document serves all
    // cases, so a failed save must leave it able to try again.
    const struct {
        std::string path;
        std::string message;
    } cases[] = {
        {"/dev/full", "Unable to write to /dev/full: No space left on device."},
        {dir + "/no-folder/x.wzn", "Unable to write to " + dir + "/no-folder/x.wzn: No such file or directory."},
        {dir + "/not-a-folder/x.wzn", "Unable to write to " + dir + "/not-a-folder/x.wzn: Not a directory."},
        {dir + "/loop-a.wzn", "Unable to write to " + dir + "/loop-a.wzn: Too many levels of symbolic links."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        ui.messages.clear();
        EXPECT_FALSE(doc.OnSaveDocument(c.path));
        EXPECT_EQ(ui.messages, std::vector<std::string>{c.message});
    }
    // A failed save must not have replaced a link with an ordinary file.
    EXPECT_TRUE(fs::is_symlink(dir + "/loop-a.wzn"));
    EXPECT_TRUE(fs::is_symlink(dir + "/loop-b.wzn"));
}

// A part beyond what the file's 16-bit coordinates hold is not cut to
// another place: the save is refused with a message naming the part, and
// the file on disk stays byte for byte, with no temporary file beside it.
TEST_F(VexoDocTest, ASaveThatWouldCutACoordinateIsRefusedByNameAndLeavesTheFileWhole) {
    // A signed 16-bit value runs from -32768 to 32767, so a shift of 40000 either way takes a part
    // near the origin out of range. Cut to 16 bits, 40000 would come back as -25536.
    const struct {
        CSize by;
        std::string where;
    } cases[] = {
        {CSize(40000, 0), "right"},
        {CSize(0, -40000), "above"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        const std::string path = dir + "/divider.wzn";
        // Both cases use the same path, so the second copy has to overwrite the first.
        fs::copy_file(std::string(VEXO_SOURCE_DIR) + "/examples/voltage-divider.wzn", path,
                      fs::copy_options::overwrite_existing);
        CVexoDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(path)) << Messages();
        const std::vector<uint8_t> bytes = ReadBytes(path);
        CPartIterator parts(doc.GetDesign());
        // Parts with empty bounds are passed over, since the message is checked against the moved
        // part's left and top.
        CPart* part = parts.Next();
        while (part && part->bounds.IsRectEmpty()) part = parts.Next();
        ASSERT_NE(part, nullptr);
        part->Offset(c.by);
        const CRect moved = part->bounds;
        ui.messages.clear();
        EXPECT_FALSE(doc.OnSaveDocument(path));
        ASSERT_EQ(ui.messages.size(), 1u) << Messages();
        const std::string& said = ui.messages[0];
        EXPECT_EQ(said.rfind("Cannot save " + path + ": ", 0), 0u) << said;
        EXPECT_NE(said.find("\"" + part->GetDisplayName() + "\""), std::string::npos) << said;
        EXPECT_NE(said.find(std::to_string(moved.left) + ", " + std::to_string(moved.top)), std::string::npos) << said;
        EXPECT_EQ(ReadBytes(path), bytes);
        int files = 0;
        for (const auto& e : fs::directory_iterator(dir))
            files += e.path().filename().string().find("vexo-save") != std::string::npos;
        EXPECT_EQ(files, 0);
        // Saved through the core's own path, the same.
        std::string error;
        // The core refuses by itself and reports through the string instead of a message box, so
        // callers that bypass the document get the same protection for the file.
        EXPECT_FALSE(SaveDesignFile(*doc.GetDesign(), path, &error));
        EXPECT_NE(error.find("beyond what a design file holds"), std::string::npos) << error;
        EXPECT_EQ(ReadBytes(path), bytes);
    }
}

TEST_F(VexoDocTest, ALockedDesignOnlyTakesAClearOfTheModifiedFlag) {
    CVexoDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    doc.GetDesign()->pendingChange = 1;
    // The flag is set before the lock goes on, so the clear that follows has something to clear.
    // Setting it also resets pendingChange.
    doc.SetModifiedFlag(true);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(doc.GetDesign()->pendingChange, 0);
    doc.GetDesign()->ToggleFlags(kFileLocked);
    doc.SetModifiedFlag(false);
    EXPECT_FALSE(doc.IsModified());
    doc.SetModifiedFlag(true);
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(VexoDocTest, SerializeCircuitRestoresTheVersionWordAlsoWhenTheLoadFails) {
    CVexoDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    CVexoItem item(&doc);
    std::unique_ptr<CCircuit> design;
    const std::vector<uint8_t> bytes = ReadBytes(good);
    // Forty bytes are too few for a design, so the load throws partway. The caller's pointer must
    // then still be null and the context restored.
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + 40);
    CArchive broken(cut.data(), cut.size());
    EXPECT_ANY_THROW(item.SerializeCircuit(design, broken, true));
    EXPECT_EQ(Ctx().fileVersion, kThisFileVersion);
    EXPECT_FALSE(Ctx().wholeDesignTransfer);
    EXPECT_EQ(design, nullptr);

    // The same item loads the whole file next, so the failed attempt must not have left it
    // unusable.
    CArchive whole(bytes.data(), bytes.size());
    EXPECT_EQ(item.SerializeCircuit(design, whole, true), 1);
    ASSERT_NE(design, nullptr);
    EXPECT_EQ(design->document, &doc);
    EXPECT_EQ(Ctx().fileVersion, kThisFileVersion);
}

TEST_F(VexoDocTest, MoreThanElevenDocumentsWarnButStillOpen) {
    const std::string warning = LoadStringResource(kIdsManyDocumentsOpen);
    ASSERT_FALSE(warning.empty());
    // The count covers the whole process. A document still open from elsewhere would shift the
    // point at which the warning starts.
    ASSERT_EQ(GetOpenDocumentCount(), 0);
    std::vector<std::unique_ptr<CVexoDoc>> docs;
    for (int n = 1; n <= 13; ++n) {
        SCOPED_TRACE("document " + std::to_string(n));
        ui.messages.clear();
        docs.push_back(std::make_unique<CVexoDoc>());
        // New and opened documents alike.
        EXPECT_TRUE(n % 2 ? docs.back()->OnNewDocument() : docs.back()->OnOpenDocument(good));
        EXPECT_NE(docs.back()->GetDesign(), nullptr);
        // Documents 1 to 11 give no message; 12 and 13 give the warning exactly once each and
        // still get their design.
        EXPECT_EQ(ui.messages, n > 11 ? std::vector<std::string>{warning} : std::vector<std::string>{});
    }
    // Closed documents no longer count: with eleven left, none warns.
    docs.resize(11);
    ui.messages.clear();
    EXPECT_TRUE(docs.front()->OnOpenDocument(good));
    EXPECT_TRUE(ui.messages.empty()) << Messages();
    docs.clear();
    EXPECT_EQ(GetOpenDocumentCount(), 0);
}

TEST_F(VexoDocTest, TerminalDefinitionsGoBesideThePartDefinitionFile) {
    // Reports the class name that the definition text below uses after "electronics/", so the
    // export can match this test part to that entry.
    struct CResistorStandIn : CTestConductance {
        std::string& GetXmlClassName(std::string& out) override { return out = "resistor"; }
    };
    CVexoDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    auto* part = new CResistorStandIn;
    part->AttachToCircuit(doc.GetDesign());
    doc.GetDesign()->AddChild(part);
    // The old pad between the two marker comments must give way to the part's own terminals, t1
    // and t2, while text after the end marker is carried over.
    const std::string definitions =
        "<part class=\"electronics/resistor\">\n"
        "  <!-- terminals_begin -->\n"
        "  <pad old=\"1\"/>\n"
        "  <!-- terminals_end -->\n"
        "</part>\n";
    WriteBytes(dir + "/parts.xml", std::vector<uint8_t>(definitions.begin(), definitions.end()));

    doc.ExportTerminalDefinitions(dir + "/", "parts");
    EXPECT_TRUE(ui.messages.empty()) << Messages();
    const std::vector<uint8_t> bytes = ReadBytes(dir + "/parts_termdefs.txt");
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(text.find("old=\"1\""), std::string::npos) << text;
    EXPECT_NE(text.find("role=\"terminal,t1\""), std::string::npos) << text;
    EXPECT_NE(text.find("role=\"terminal,t2\""), std::string::npos) << text;
    EXPECT_NE(text.find("</part>"), std::string::npos) << text;

    // Each file that cannot be opened is reported once, and nothing fails
    // harder than that.
    const std::string failed = LoadStringResource(kIdsFailedToOpenFile) + "\n";
    ui.messages.clear();
    doc.ExportTerminalDefinitions(dir + "/", "missing");
    EXPECT_EQ(Messages(), failed);
    // A missing definition file does not prevent the output file from being created, so just one
    // failure is reported.
    EXPECT_TRUE(fs::exists(dir + "/missing_termdefs.txt"));

    ui.messages.clear();
    // The first export left a file of this name, which must go before a folder can take its place.
    fs::remove(dir + "/parts_termdefs.txt");
    fs::create_directory(dir + "/parts_termdefs.txt");  // the output cannot be a file
    doc.ExportTerminalDefinitions(dir + "/", "parts");
    EXPECT_EQ(Messages(), failed);

    ui.messages.clear();
    doc.ExportTerminalDefinitions(dir + "/no-such-folder/", "parts");
    // Without the folder neither the definition file nor the output can be opened, so the message
    // appears twice.
    EXPECT_EQ(Messages(), failed + failed);
}

}  // namespace
