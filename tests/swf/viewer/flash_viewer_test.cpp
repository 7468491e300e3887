// The Flash viewer part without a display: its stored form, where it finds
// its movie, the warnings, the player window's place and visibility, and
// drawing into a context.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/circuit.h"
#include "core/context.h"
#include "core/design_file.h"
#include "core/part_archive.h"
#include "core/part_resize.h"
#include "core/part_view.h"
#include "graphics/dc.h"
#include "graphics/drawing_context.h"
#include "platform/archive.h"
#include "platform/clock.h"
#include "platform/services.h"
#include "support/core/archive_bytes.h"
#include "support/core/file_text.h"
#include "support/core/part_fixtures.h"
#include "support/swf/test_movies.h"
#include "swf/viewer/flash_viewer.h"
#include "core/design_services.h"
#include "text/text_part.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// The temporary stream closes the file at the end of the statement, so it can be read at once. An
// empty vector still creates the file, with a length of zero.
void WriteBytes(const fs::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// A view that zooms and scrolls as told.
struct FakeView : CPartViewHost {
    // Tests set these directly and put the view into Ctx().view. The window's place is then the
    // part's bounds times the zoom, less the origin.
    float zoom = 1.0f;
    CPoint origin;
    float GetZoomFactor() const override { return zoom; }
    CPoint GetLogicalOrigin() const override { return origin; }
};

class FlashViewerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The core context is shared by the whole process, so it is reset before and after a test
        // to keep one test's view, drag or file version out of the next.
        ResetCoreContext();
        dir = fs::temp_directory_path() / ("flash-viewer-" + std::to_string(::getpid()));
        fs::create_directories(dir / "design");
        movie = swf::gen::MakeTestMovie("flash_viewer").bytes;
        WriteBytes(dir / "design" / "movie.swf", movie);
        WriteBytes(dir / "design" / "empty.swf", {});
        // Lies outside the design's folder, so it can be reached only through the full path and
        // not by looking beside the design.
        WriteBytes(dir / "elsewhere.swf", movie);
        design = std::make_unique<CCircuit>();
        design->InitDefaults();
    }
    void TearDown() override {
        // The view is a local of the test body and already gone by now, so the pointer is cleared
        // before the parts are destroyed with the design.
        Ctx().view = nullptr;
        Ctx().drag.sprite.reset();
        design.reset();
        ResetCoreContext();
        fs::remove_all(dir);
    }
    // No file is written under this name; only its folder counts, as the place where movies are
    // looked for.
    std::string DesignPath() const { return (dir / "design" / "d.wzn").string(); }
    // A viewer as a design file leaves it, after its load.
    CFlashViewer* Loaded(const std::string& name, const CRect& rect = CRect(10, 10, 60, 40)) {
        // The design owns the viewer from AddChild on and frees it in TearDown, unless a test
        // removes it and deletes it itself.
        auto* v = new CFlashViewer;
        v->SetMovieName(name);
        v->bounds = rect;
        design->AddChild(v);
        // Must be in force while AfterLoad runs, because the movie is looked for beside the design
        // at that moment.
        DesignLoadPathScope path(DesignPath());
        v->AfterLoad(design.get(), 0);
        return v;
    }
    static HeadlessPlayerWindow* Window(CFlashViewer* v) {
        return v->GetHostWindow() ? static_cast<HeadlessPlayerWindow*>(v->GetHostWindow()->Window()) : nullptr;
    }

    // The clock and the scripted answers come before services, which keeps their addresses, and so
    // they are destroyed after it.
    ManualClock clock;
    ScriptedUiService ui;
    ServiceScope services{&ui, &clock};
    fs::path dir;
    Bytes movie;
    std::unique_ptr<CCircuit> design;
};

constexpr char kNested[] = "@:!_BM{^";

TEST_F(FlashViewerTest, StoredFormReadsAndWritesBackByteForByte) {
    ArchiveBytes fixture;
    const std::string name = ".\\films\\movie.swf";
    // The expected bytes are put together by hand, so the reader and the writer are checked
    // against a fixed form and not merely against each other.
    fixture.NewClass("CFlashViewer", 1).Null().PartBase(CRect(16, 24, 566, 424)).BlockCopy(false).Null();
    // The name is one length byte, 17 here, followed by its characters without a closing zero.
    fixture.U8(static_cast<uint8_t>(name.size())).Raw(name);
    CArchive in(fixture.bytes.data(), fixture.bytes.size());
    // Set before reading, as the reader goes by it. The same version is used for saving below,
    // without which the bytes could not be compared.
    Ctx().fileVersion = kThisFileVersion;
    std::unique_ptr<CPart> part(ReadPartObject(in));
    ASSERT_NE(part, nullptr);
    // Nothing may be left over: in a design file the next object would start right here.
    EXPECT_EQ(in.BytesLeft(), 0u);
    auto* viewer = dynamic_cast<CFlashViewer*>(part.get());
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->GetMovieName(), name);
    EXPECT_EQ(viewer->bounds, CRect(16, 24, 566, 424));
    // The class record makes it a resizable part for kind tests.
    EXPECT_TRUE(viewer->IsKindOf(RUNTIME_CLASS(CPartResize)));
    EXPECT_EQ(SavePartTree(*viewer, kThisFileVersion, false, false), fixture.bytes);

    // Separators stored as colons are put right on reading.
    ArchiveBytes colons;
    const std::string stored = ".\\:films\\:movie.swf";
    colons.NewClass("CFlashViewer", 1).Null().PartBase(CRect()).BlockCopy(false).Null();
    colons.U8(static_cast<uint8_t>(stored.size())).Raw(stored);
    CArchive in2(colons.bytes.data(), colons.bytes.size());
    std::unique_ptr<CPart> fixed(ReadPartObject(in2));
    ASSERT_NE(fixed, nullptr);
    // Each colon becomes a backslash and nothing is taken out, so the pair of backslash and colon
    // ends up as two backslashes.
    EXPECT_EQ(static_cast<CFlashViewer*>(fixed.get())->GetMovieName(), ".\\\\films\\\\movie.swf");
    (void)kNested;
}

TEST_F(FlashViewerTest, TheMovieIsFoundBesideTheDesignThenAsStoredElseAWarning) {
    struct Case {
        std::string name;
        bool loaded;
    };
    const std::vector<Case> cases = {
        {".\\movie.swf", true},                            // beside the design
        {"./movie.swf", true},
        {(dir / "elsewhere.swf").string(), true},          // as stored
        {".\\missing.swf", false},
        {".\\empty.swf", false},                           // empty: no movie
        {(dir / "design" / "d.wzn").string(), false},      // no such file
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same service object records the warnings of all the cases, so an earlier case's text
        // would otherwise count against this one.
        ui.ClearWarnings();
        CFlashViewer* v = Loaded(c.name, CRect(30, 40, 50, 60));
        MovieInfo info;
        // The control exists even when no movie was found, so it can be asked about the movie in
        // either case.
        ASSERT_NE(v->GetControl(), nullptr);
        v->GetControl()->GetMovieInfo(&info);
        EXPECT_EQ(info.hasMovie, c.loaded ? 1 : 0);
        if (c.loaded) {
            // 11000 x 8000 twips: 550 x 400, kept at the stored place.
            EXPECT_EQ(v->bounds, CRect(30, 40, 580, 440));
            EXPECT_TRUE(ui.Warnings().empty());
            EXPECT_TRUE(Window(v)->IsVisible());
        } else {
            // Without a movie there is no size to take over, so the stored rectangle stays as it
            // was.
            EXPECT_EQ(v->bounds, CRect(30, 40, 50, 60));
            // The warning quotes the name as stored, not the path that was tried. For the empty
            // name it ends right after the colon and space.
            EXPECT_EQ(ui.Warnings(), std::vector<std::string>{"Cannot find file : " + c.name});
            EXPECT_FALSE(Window(v)->IsVisible());
        }
        // Taking the part out of the design gives its ownership back, so it has to be deleted
        // here.
        design->RemoveChild(v);
        delete v;
    }
}

TEST_F(FlashViewerTest, TheWindowFollowsZoomAndScrollingAndHidesWhileDraggedOrLocked) {
    FakeView view;
    view.zoom = 2.0f;
    view.origin = CPoint(5, 0);
    CFlashViewer* v = Loaded(".\\movie.swf");
    // Set again after the load, which had given the part the movie's own size of 550 x 400.
    v->bounds = CRect(10, 10, 60, 40);
    Ctx().view = &view;
    // The view was put in place after the window was, so the viewer has to be told before it works
    // out the window's place anew.
    v->NotifyView(0, nullptr);
    HeadlessPlayerWindow* w = Window(v);
    ASSERT_NE(w, nullptr);
    int cw = 0, ch = 0;
    // With zoom 2 and origin 5, 0 the left edge is 10 * 2 - 5 = 15 and the right one 60 * 2 - 5 =
    // 115. Top and bottom are simply doubled, to 20 and 80.
    w->ClientSize(cw, ch);
    EXPECT_EQ(CRect(w->x, w->y, w->x + cw, w->y + ch), CRect(15, 20, 115, 80));
    // The part moves in design units and the window in pixels: left becomes 13 * 2 - 5 = 21 and
    // top 11 * 2 = 22. No notice to the viewer is needed for this.
    v->Offset(CSize(3, 1));
    EXPECT_EQ(CPoint(w->x, w->y), CPoint(21, 22));

    EXPECT_TRUE(v->UpdateVisibility());
    EXPECT_TRUE(w->IsVisible() && w->IsEnabled());
    EXPECT_TRUE(v->GetControl()->Player().Playing());
    // A sprite in the context is what marks a drag as going on; the viewer itself is not told.
    Ctx().drag.sprite = std::make_unique<CPartSprite>();
    EXPECT_FALSE(v->UpdateVisibility());
    EXPECT_FALSE(w->IsVisible() || w->IsEnabled());
    Ctx().drag.sprite.reset();
    // The sprite must be gone before the drop, or the viewer would still take itself to be dragged
    // and stay hidden.
    v->Drop(design.get());
    EXPECT_TRUE(w->IsVisible());
    design->ToggleFlags(kFileLocked);
    v->OnCircuitOptionChanged();
    EXPECT_FALSE(w->IsVisible());
    // Hidden, the player's timers stop; the movie keeps its place.
    EXPECT_TRUE(w->host.timers.empty());
    design->ToggleFlags(kFileLocked);
    v->OnViewActivated(1);
    EXPECT_TRUE(w->IsVisible());
    EXPECT_FALSE(w->host.timers.empty());
    EXPECT_TRUE(v->GetControl()->Player().Playing());
    v->OnViewActivated(0);
    EXPECT_FALSE(w->IsVisible());
    EXPECT_TRUE(w->host.timers.empty());
    // A movie that was stopped stays stopped when its view comes back.
    v->GetControl()->Control(3);
    // Showing the window starts the timers again but not the movie. Running timers are therefore
    // no sign that the movie plays.
    v->OnViewActivated(1);
    EXPECT_FALSE(w->host.timers.empty());
    EXPECT_FALSE(v->GetControl()->Player().Playing());
}

TEST_F(FlashViewerTest, ItMayBeDroppedOnlyWhollyOnTheSheetAndOnNoOtherPart) {
    auto viewer = std::make_unique<CFlashViewer>();
    viewer->SetCircuit(design.get());
    const CRect page = design->GetExtent();
    viewer->bounds = CRect(100, 100, 650, 500);
    EXPECT_TRUE(viewer->CanDropHere(design.get()));
    // Ten units stick out past the page's right edge, which is enough to be refused.
    viewer->bounds = CRect(page.right - 10, 100, page.right + 10, 200);
    EXPECT_FALSE(viewer->CanDropHere(design.get()));
    auto* other = new CFlashViewer;
    // Overlaps the viewer's place only in its lower right corner, 600 to 650 across and 450 to 500
    // down. That same place was accepted before this part was added.
    other->bounds = CRect(600, 450, 700, 520);
    design->AddChild(other);
    viewer->bounds = CRect(100, 100, 650, 500);
    EXPECT_FALSE(viewer->CanDropHere(design.get()));
    EXPECT_FALSE(viewer->CanDropHere(nullptr));
}

TEST_F(FlashViewerTest, DrawingPaintsTheFrameAtThePartOrItsNameWithoutAPlayer) {
    CBitmap target;
    ASSERT_TRUE(target.Create(700, 520));
    target.Fill(RGB(255, 0, 255));
    CDC dc(&target);
    // Draw is given no context of its own, so this object, which names the target, has to stay
    // alive while the parts are drawn.
    CDisplay display(&dc, nullptr);
    // The rectangle has only a place worth keeping, 40, 30: loading sets the size from the movie,
    // which makes the right edge 590 and the bottom 430.
    CFlashViewer* v = Loaded(".\\movie.swf", CRect(40, 30, 0, 0));
    v->Draw(0);
    EXPECT_EQ(target.GetPixel(39, 29), RGB(255, 0, 255));
    EXPECT_EQ(target.GetPixel(41, 31), RGB(255, 255, 255));
    // Frame 1's square: 600, 1800 twips in the movie.
    EXPECT_EQ(target.GetPixel(40 + 60, 30 + 120), RGB(30, 90, 200));
    EXPECT_EQ(target.GetPixel(40 + 550, 30 + 400), RGB(255, 0, 255));

    // A viewer that has no player shows its name in an outline.
    CFlashViewer bare;
    bare.SetMovieName(".\\gone.swf");
    bare.bounds = CRect(10, 460, 200, 500);
    target.Fill(RGB(255, 255, 255));
    bare.Draw(0);
    EXPECT_EQ(target.GetPixel(11, 470), RGB(0, 0, 0));       // the outline, inset by one
    EXPECT_EQ(target.GetPixel(10, 470), RGB(255, 255, 255));
    // Counts the pixels that are not white. The range stays clear of the outline, so only the name
    // can bring the count up.
    int dark = 0;
    for (int y = 462; y < 498; ++y)
        for (int x = 13; x < 198; ++x) dark += target.GetPixel(x, y) != RGB(255, 255, 255);
    EXPECT_GT(dark, 20);  // the name
}

TEST_F(FlashViewerTest, TheUsersPickMakesTheViewerOrNone) {
    // Static, because the function below captures nothing and could not reach an ordinary local.
    static std::string picked;
    picked = (dir / "design" / "movie.swf").string();
    DesignServiceHooks& hooks = GetDesignServiceHooks();
    // The hooks are shared by the whole process, so the old function is kept and put back at the
    // end.
    const auto saved = hooks.chooseFile;
    hooks.chooseFile = [](int kind, const std::string&, std::string& current, std::string* relative) {
        // An empty choice plays the user who cancels the dialog.
        if (kind != kFileDialogMovies || picked.empty()) return false;
        current = picked;
        if (relative) *relative = ".\\" + fs::path(picked).filename().string();
        return true;
    };
    // The caller owns the new viewer, which is not yet in the design. The null returned in the two
    // later cases leaves nothing to free.
    std::unique_ptr<CFlashViewer> v(CreateFlashViewerFor(design.get(), DesignPath()));
    ASSERT_NE(v, nullptr);
    // What is kept is the relative name the dialog supplied, not the full path, so design and
    // movie can be moved together.
    EXPECT_EQ(v->GetMovieName(), ".\\movie.swf");
    EXPECT_EQ(v->bounds, CRect(0, 0, 550, 400));
    picked = (dir / "design" / "empty.swf").string();
    EXPECT_EQ(CreateFlashViewerFor(design.get(), DesignPath()), nullptr);  // no movie in it
    picked.clear();
    EXPECT_EQ(CreateFlashViewerFor(design.get(), DesignPath()), nullptr);  // cancelled
    hooks.chooseFile = saved;
}

TEST_F(FlashViewerTest, TheConverterWritesTheSameValidDocumentWithAndWithoutAViewer) {
    // Builds the same design twice, differing only in the viewer, so that a difference between the
    // two outputs could come only from the viewer.
    const auto save = [&](bool withViewer, const fs::path& path) {
        CCircuit d;
        d.InitDefaults();
        d.SetTitle("Viewer");
        d.AddChild(new CText("A caption.", kPlaceInsideTopLeft, CRect(48, 24, 400, 56)));
        if (withViewer) {
            auto* v = new CFlashViewer;
            v->SetCircuit(&d);
            v->SetMovieName(".\\movie.swf");
            v->bounds = CRect(48, 72, 598, 472);
            d.AddChild(v);
        }
        std::string error;
        EXPECT_TRUE(SaveDesignFile(d, path.string(), &error)) << error;
    };
    save(true, dir / "design" / "with.wzn");
    save(false, dir / "design" / "without.wzn");
    const std::string vexo = std::string(VEXO_BINARY_DIR) + "/vexo ";
    // The error output is dropped, so that out holds the document alone and can be compared and
    // checked against the schema.
    const CommandOutput with = RunShellCommand(vexo + (dir / "design" / "with.wzn").string() + " 2>/dev/null");
    const CommandOutput without = RunShellCommand(vexo + (dir / "design" / "without.wzn").string() + " 2>/dev/null");
    EXPECT_EQ(with.code, 0);
    EXPECT_EQ(without.code, 0);
    EXPECT_FALSE(with.out.empty());
    // The document has no trace of the viewer: both outputs agree to the last character.
    EXPECT_EQ(with.out, without.out);
    std::ofstream(dir / "with.xml") << with.out;
    const CommandOutput valid = RunShellCommand("xmllint --noout --relaxng " + std::string(VEXO_SOURCE_DIR) +
                                 "/export/vexo-document.rng " + (dir / "with.xml").string() + " 2>&1");
    EXPECT_EQ(valid.code, 0) << valid.out;

    // Without its movie the converter says which file it misses.
    fs::remove(dir / "design" / "movie.swf");
    // The order of the redirections matters: errors go to the pipe first and only then is the
    // normal output dropped. The other way round both would be lost.
    const CommandOutput missing = RunShellCommand(vexo + (dir / "design" / "with.wzn").string() + " 2>&1 >/dev/null");
    // A missing movie is only warned about, and the converter still ends with success.
    EXPECT_EQ(missing.code, 0);
    EXPECT_NE(missing.out.find("Cannot find file : .\\movie.swf"), std::string::npos) << missing.out;
}

// The renderer paints the movie's first frame at the part's rectangle,
// whatever zoom the design was saved with (the zoom is the view's: a
// picture of the design is at one unit a pixel).
TEST_F(FlashViewerTest, TheRendererShowsThePlayersFirstFrameInThePartsRectangle) {
    const std::string frame = (dir / "frame.png").string();
    const std::string example = std::string(VEXO_SOURCE_DIR) + "/examples/flash-viewer";
    // The reference picture is the movie's first frame drawn by the separate movie renderer, so
    // the part's drawing is measured against the player alone.
    ASSERT_EQ(RunShellCommand(std::string(VEXO_TOOLS_DIR) + "/swf-render " + example + ".swf 1 " + frame + " 2>/dev/null").code,
              0);
    fs::copy_file(example + ".swf", dir / "flash-viewer.swf");
    for (const bool zoomed : {false, true}) {
        SCOPED_TRACE(zoomed ? "saved at zoom 2" : "saved at zoom 1");
        // Hides the fixture's member of the same name; in this loop it is the path of the saved
        // file.
        const std::string design = (dir / (zoomed ? "zoomed.wzn" : "plain.wzn")).string();
        {
            DesignLoadResult loaded = LoadDesignFile(example + ".wzn");
            ASSERT_NE(loaded.design, nullptr) << loaded.error;
            // Switches the flag only when it differs from what this round needs, so the test works
            // whichever zoom the example was saved with.
            if (zoomed != ((loaded.design->GetFlags() & kZoomTwice) != 0)) loaded.design->ToggleFlags(kZoomTwice);
            std::string error;
            ASSERT_TRUE(SaveDesignFile(*loaded.design, design, &error)) << error;
        }
        const std::string png = (dir / "design.png").string();
        const CommandOutput render =
            RunShellCommand(std::string(VEXO_TOOLS_DIR) + "/vexo-render " + design + " " + png + " 2>&1");
        ASSERT_EQ(render.code, 0) << render.out;
        // "... design area (left, top)-(right, bottom)": the picture's origin.
        int left = 0, top = 0;
        const size_t at = render.out.find("design area (");
        ASSERT_NE(at, std::string::npos) << render.out;
        // Both numbers must be read, as the crop below depends on them.
        ASSERT_EQ(std::sscanf(render.out.c_str() + at, "design area (%d, %d)", &left, &top), 2);
        // The example's viewer stands at (48, 72), 550 x 400.
        const std::string part = (dir / "part.png").string();
        // Picture pixels count from the design area's corner, so that corner is taken off the
        // part's place. With an area starting at 40, 60 the crop would begin at 8, 12.
        ASSERT_EQ(RunShellCommand("convert " + png + " -crop 550x400+" + std::to_string(48 - left) + "+" +
                                  std::to_string(72 - top) + " +repage " + part)
                      .code,
                  0);
        const CommandOutput diff = RunShellCommand("compare -metric AE -fuzz 3% " + part + " " + frame + " null: 2>&1");
        // Up to 1100 of the 220000 pixels, half a percent, may differ by more than the 3% colour
        // tolerance.
        EXPECT_LE(std::atol(diff.out.c_str()), 550 * 400 / 200) << diff.out;
        // A crop reaching past the picture's edge would come out smaller, so the size is checked
        // on its own.
        EXPECT_EQ(RunShellCommand("identify -format '%wx%h' " + part).out, "550x400");
    }
}

}  // namespace
