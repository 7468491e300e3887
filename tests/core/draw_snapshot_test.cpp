// Pictures of whole designs: RenderCircuitToBitmap and the vexo-render tool
// that writes them as PNG files. The sample design's picture is compared
// with a golden picture pixel for pixel (everything in it is drawn
// exactly); set VEXO_UPDATE_GOLDEN=1 to write it anew, and look at it
// before keeping it.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/circuit.h"
#include "core/component.h"
#include "core/context.h"
#include "core/design_file.h"
#include "core/design_snapshot.h"
#include "core/terminal.h"
#include "graphics/drawing_context.h"
#include "graphics/primitives.h"
#include "platform/services.h"
#include "support/core/net_fixtures.h"
#include "support/core/test_components.h"

// Renders whole circuit designs to bitmaps, both by calling RenderCircuitToBitmap directly and by
// running the vexo-render executable, and checks the area, the pixels and what is left behind. The
// fixture gives each test fresh core and drawing contexts, a counting UI service and a temporary
// directory. In-process tests compare the answered rectangle with the union of the parts' bounds
// grown by kSnapshotMargin. Tool tests save a design into the directory, spawn the program, and
// check its exit code and the PNG it wrote.
extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr COLORREF kGreen = RGB(0, 255, 0);

// Counts how often the wait cursor was switched on.
class WaitCountingUi : public ScriptedUiService {
public:
    // Forwards to the base after counting, so waitCursor still holds the latest state: the count
    // shows that the cursor appeared, the state that it was put back.
    void SetWaitCursor(bool on) override {
        if (on) ++waitsShown;
        ScriptedUiService::SetWaitCursor(on);
    }
    int waitsShown = 0;
};

// A part that fails while it is drawn.
class CFailingPart : public CPart {
public:
    // Throws a plain std::runtime_error, while the caller is expected to see CResourceException,
    // so the renderer has to translate whatever a part throws.
    void Draw(uint32_t) override { throw std::runtime_error("the part cannot be drawn"); }
};

// The area in design coordinates without any margin; callers add kSnapshotMargin themselves.
CRect PartsArea(CCircuit& design) {
    CRect r;
    design.UnionBoundsExceptBlocks(r, false, nullptr, 0);
    return r;
}

// Every part's bounds, in walking order (to see that nothing moved).
std::vector<CRect> AllBounds(CCircuit& design) {
    // Each part is followed by its direct children, so comparing two lists also notices a part
    // that was added, removed or reordered, not just one that moved.
    std::vector<CRect> out;
    CPartIterator it(&design);
    while (CPart* p = it.Next()) {
        out.push_back(p->bounds);
        for (CPart* c = p->firstChild; c; c = c->next) out.push_back(c->bounds);
    }
    return out;
}

int CountColour(const CBitmap& b, COLORREF c) {
    int n = 0;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) n += b.GetPixel(x, y) == c;
    return n;
}

class Snapshot : public ::testing::Test {
protected:
    void SetUp() override {
        ResetCoreContext();
        ResetDrawingContext();
        RegisterTestPictures();
        // mkdtemp overwrites the six X characters in place, so it needs a writable string, and the
        // same string then holds the directory's real name.
        std::string pattern = (fs::temp_directory_path() / "vexo-render-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        // The error_code overload does not throw on file system errors, so a directory that cannot
        // be removed does not fail a test.
        std::error_code ec;
        fs::remove_all(dir, ec);
        ResetDrawingContext();
        ResetCoreContext();
    }

    // Runs vexo-render (no shell); its messages are not looked at.
    int Render(const std::vector<std::string>& args) {
        // The strings live in `all` and argv only points into them, so `all` must not change once
        // the pointers are taken. Two arguments give three strings and four argv entries, the last
        // one null as posix_spawn requires.
        std::vector<std::string> all = {std::string(VEXO_TOOLS_DIR) + "/vexo-render"};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        const std::string err = (dir / "err.txt").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Redirects descriptor 2 in the child alone. O_TRUNC empties the file at each run, so text
        // of an earlier run does not mix with this one's.
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = 0;
        const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // posix_spawn returns its error number directly. The answer -1 cannot be mistaken for an
        // exit code, which lies between 0 and 255.
        if (rc != 0) return -1;
        int status = 0;
        // A signal may interrupt the wait before the child has ended. Without the retry, status
        // would still be 0 and would read as a successful exit.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        std::ifstream in(err);
        messages.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // A child killed by a signal has no exit code and answers -1, which matches none of the
        // codes the tests expect.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Must be declared before `services`, which takes its address: members are built in this order
    // and destroyed in reverse, so the scope ends while the service still exists.
    WaitCountingUi ui;
    ServiceScope services{&ui};
    fs::path dir;
    std::string messages;  // what the last run wrote to standard error
};

TEST_F(Snapshot, TheWiredSampleLooksAsItsGoldenPicture) {
    auto design = BuildWiredSampleDesign();
    const std::vector<CRect> before = AllBounds(*design);
    CBitmap picture;
    CRect area;
    const CRect answered = RenderCircuitToBitmap(area, picture, design.get(), design->GetFlags(), true, false);
    EXPECT_EQ(answered, area);
    CRect expected = PartsArea(*design);
    expected.InflateRect(kSnapshotMargin, kSnapshotMargin);
    EXPECT_EQ(area, expected);
    ASSERT_EQ(picture.GetSize(), area.Size());
    // Nothing moved, the drawing context is free again, the wait cursor
    // showed and is gone.
    EXPECT_EQ(AllBounds(*design), before);
    EXPECT_TRUE(IsDrawingContextFree());
    EXPECT_EQ(ui.waitsShown, 1);
    EXPECT_FALSE(ui.waitCursor);

    const std::string golden = std::string(VEXO_SOURCE_DIR) + "/tests/core/data/draw/wired_sample.png";
    const char* update = std::getenv("VEXO_UPDATE_GOLDEN");
    // After an update the file is read back and compared like any other golden picture, so this
    // path also checks that PNG writing and reading keep the pixels.
    if (update && std::string(update) == "1") {
        fs::create_directories(fs::path(golden).parent_path());
        ASSERT_TRUE(picture.WritePng(golden));
    }
    const CBitmap expectedPicture = CBitmap::ReadPng(golden);
    ASSERT_FALSE(expectedPicture.IsNull()) << golden;
    EXPECT_TRUE(picture.PixelsEqual(expectedPicture));
    // On a mismatch the picture goes to the build directory, where it can be compared by eye
    // without touching the golden file.
    if (!picture.PixelsEqual(expectedPicture))
        picture.WritePng(std::string(VEXO_BINARY_DIR) + "/wired_sample.actual.png");
}

TEST_F(Snapshot, GreenTurnsWhiteUnlessKept) {
    auto design = NewTestDesign();
    auto* source = new CTestSource;
    source->SetPictorial();  // its picture has a green body
    source->AttachToCircuit(design.get());
    MoveFirstFarEndTo(*source, {80, 40});
    design->AddChild(source);
    CBitmap kept, plain;
    CRect area;
    RenderCircuitToBitmap(area, kept, design.get(), 0, false, true);
    RenderCircuitToBitmap(area, plain, design.get(), 0, false, false);
    // Guards the next check: if the picture had no green to begin with, finding none in the plain
    // one would prove nothing.
    ASSERT_GT(CountColour(kept, kGreen), 50);
    EXPECT_EQ(CountColour(plain, kGreen), 0);
    // The comparison binds tighter than the conditional: a green pixel must have become white and
    // any other pixel must be unchanged.
    for (int y = 0; y < kept.Height(); ++y)
        for (int x = 0; x < kept.Width(); ++x)
            ASSERT_EQ(plain.GetPixel(x, y), kept.GetPixel(x, y) == kGreen ? kWhite : kept.GetPixel(x, y));
}

TEST_F(Snapshot, APageShowsItsPartOfTheDesign) {
    auto design = BuildWiredSampleDesign();
    CBitmap whole, page;
    CRect wholeArea, pageArea;
    RenderCircuitToBitmap(wholeArea, whole, design.get(), design->GetFlags(), true, false);
    const CRect parts = PartsArea(*design);
    const CRect pageRect(0, 20, parts.Width() / 2, parts.Height());  // relative to the parts' top-left
    RenderCircuitToBitmap(pageArea, page, design.get(), design->GetFlags(), true, false, &pageRect);
    // The page rectangle moved into design coordinates. For example, parts at (100, 50)-(300, 150)
    // give the page (0, 20, 100, 100), which lands at (100, 70)-(200, 150) before the margin is
    // added.
    CRect expected(parts.left, parts.top + 20, parts.left + parts.Width() / 2, parts.bottom);
    expected.InflateRect(kSnapshotMargin, kSnapshotMargin);
    EXPECT_EQ(pageArea, expected);
    ASSERT_EQ(page.GetSize(), expected.Size());
    // Both areas carry the same margin, so the page's pixel (0, 0) is the whole picture's pixel
    // (0, 20). The page's margin is compared too: it shows whatever the design has there, not a
    // blank border.
    for (int y = 0; y < page.Height(); ++y)
        for (int x = 0; x < page.Width(); ++x)
            ASSERT_EQ(page.GetPixel(x, y), whole.GetPixel(x + pageArea.left - wholeArea.left, y + pageArea.top - wholeArea.top))
                << x << ", " << y;
    // A page beside the parts shows nothing.
    const CRect beside(parts.Width() + 50, 0, parts.Width() + 90, 40);
    CBitmap none;
    EXPECT_TRUE(RenderCircuitToBitmap(pageArea, none, design.get(), 0, true, false, &beside).IsRectEmpty());
    EXPECT_TRUE(none.IsNull());
}

TEST_F(Snapshot, FailuresLeaveTheDesignAndTheContextAsTheyWere) {
    auto design = BuildWiredSampleDesign();
    auto* failing = new CFailingPart;
    failing->bounds = CRect(100, 100, 110, 110);
    design->AddChild(failing);
    const std::vector<CRect> before = AllBounds(*design);
    CBitmap picture;
    CRect area;
    EXPECT_THROW(RenderCircuitToBitmap(area, picture, design.get(), 0, true, false), CResourceException);
    EXPECT_TRUE(picture.IsNull());
    EXPECT_EQ(AllBounds(*design), before);
    EXPECT_TRUE(IsDrawingContextFree());
    EXPECT_FALSE(ui.waitCursor);
    // Taking the part out returns its ownership to the test, hence the delete. It must be gone
    // before the next render, which would otherwise fail because of this part and not because of
    // the size.
    design->RemoveChild(failing);
    delete failing;

    // A design spread wider than any bitmap is refused the same way.
    auto* far = new CTestConductance;
    far->AttachToCircuit(design.get());
    far->Offset(CSize(30000, 30000));
    design->AddChild(far);
    EXPECT_THROW(RenderCircuitToBitmap(area, picture, design.get(), 0, true, false), CResourceException);
    EXPECT_TRUE(IsDrawingContextFree());

    // The drawing context must be free.
    CBitmap target;
    ASSERT_TRUE(target.Create(10, 10));
    CDC dc(&target);
    {
        CDisplay scope(&dc, nullptr);
        EXPECT_THROW(RenderCircuitToBitmap(area, picture, design.get(), 0, true, false), CResourceException);
    }
    EXPECT_TRUE(picture.IsNull());

    // An empty design gives an empty area and no picture.
    auto empty = NewTestDesign();
    EXPECT_TRUE(RenderCircuitToBitmap(area, picture, empty.get(), 0, true, false).IsRectEmpty());
    EXPECT_TRUE(picture.IsNull());
}

TEST_F(Snapshot, VexoRenderWritesTheDesignsPicture) {
    auto built = BuildWiredSampleDesign();
    const std::string design = (dir / "sample.wzn").string();
    const std::string out = (dir / "sample.png").string();
    ASSERT_TRUE(SaveDesignFile(*built, design));
    ASSERT_EQ(Render({design, out}), 0) << messages;
    const CBitmap written = CBitmap::ReadPng(out);
    ASSERT_FALSE(written.IsNull());

    // The picture of the design as the program loads it.
    DesignLoadResult loaded = LoadDesignFile(design);
    ASSERT_TRUE(loaded.design) << loaded.error;
    CRect parts = PartsArea(*loaded.design);
    // Saving and loading must keep the bounds, otherwise the size and pixel checks below would
    // compare different layouts.
    EXPECT_EQ(parts, PartsArea(*built));
    EXPECT_EQ(written.GetSize(), CSize(parts.Width() + 2 * kSnapshotMargin, parts.Height() + 2 * kSnapshotMargin));
    CBitmap here;
    CRect area;
    // The block selection flag is masked out because the tool's picture is expected without it;
    // the other flags stay as loaded.
    RenderCircuitToBitmap(area, here, loaded.design.get(), loaded.design->GetFlags() & ~kDrawBlockSelection, true,
                          false);
    EXPECT_TRUE(written.PixelsEqual(here));

    // Something is drawn, within the parts' area but for a few pixels of
    // junction and end dots; the margin's outer half is background.
    int drawn = 0;
    for (int y = 0; y < written.Height(); ++y)
        for (int x = 0; x < written.Width(); ++x) {
            if (written.GetPixel(x, y) == kWhite) continue;
            ++drawn;
            EXPECT_TRUE(x >= 4 && y >= 4 && x < written.Width() - 4 && y < written.Height() - 4) << x << ", " << y;
        }
    // A lower bound that keeps a nearly blank picture from passing the position check above, which
    // only looks at pixels that are not white.
    EXPECT_GT(drawn, 400);
    // The conductance's body is where the design has it.
    CTestConductance* r = nullptr;
    CPartIterator it(loaded.design.get());
    // The walk runs to its end, but only the first conductance found is kept.
    while (CPart* p = it.Next())
        if (!r) r = dynamic_cast<CTestConductance*>(p);
    ASSERT_NE(r, nullptr);
    const CVisualBitmap body = r->GetVisual()->GetFrame(0, r->orientation);
    // Bounds are design coordinates and `area` is the picture's rectangle in them, so subtracting
    // its corner gives the pixel: with area.left 92 and bounds.left 100, the body starts at column
    // 8. Using the in-process `area` for the tool's picture works because both pictures were found
    // equal.
    for (int y = 0; y < body.height; ++y)
        for (int x = 0; x < body.width; ++x)
            ASSERT_EQ(written.GetPixel(r->bounds.left - area.left + x, r->bounds.top - area.top + y),
                      PixelToColour(body.At(x, y)));
}

TEST_F(Snapshot, VexoRenderRefusesWhatItCannotDo) {
    auto built = BuildWiredSampleDesign();
    const std::string design = (dir / "sample.wzn").string();
    ASSERT_TRUE(SaveDesignFile(*built, design));
    // Exit code 2 stands for a wrong command line, 1 for a correct one whose design cannot be
    // loaded or whose picture cannot be written.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int exitCode;
    };
    const Case cases[] = {
        {"no arguments", {}, 2},
        {"no output", {design}, 2},
        {"an unknown option", {design, (dir / "a.png").string(), "--zoom"}, 2},
        {"a third name", {design, (dir / "a.png").string(), "more"}, 2},
        {"a missing design", {(dir / "missing.wzn").string(), (dir / "b.png").string()}, 1},
        {"not a design", {(dir / "junk.wzn").string(), (dir / "c.png").string()}, 1},
        {"an output that cannot be written", {design, (dir / "no" / "such" / "d.png").string()}, 1},
    };
    {
        // The table above only names this file; it has to exist before the loop runs. The
        // enclosing block closes the stream, so the bytes are on disk when the tool opens it.
        std::ofstream junk(dir / "junk.wzn", std::ios::binary);
        junk << "these bytes are no design";
    }
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(Render(k.args), k.exitCode) << messages;
    }
    // Two of the wrong command lines name a.png as their output, so this shows that arguments are
    // refused before anything is written.
    EXPECT_FALSE(fs::exists(dir / "a.png"));
    EXPECT_FALSE(fs::exists(dir / "b.png"));

    // An empty design gives a blank picture of the margins alone.
    auto empty = NewTestDesign();
    const std::string emptyDesign = (dir / "empty.wzn").string();
    ASSERT_TRUE(SaveDesignFile(*empty, emptyDesign));
    ASSERT_EQ(Render({emptyDesign, (dir / "empty.png").string()}), 0) << messages;
    const CBitmap blank = CBitmap::ReadPng((dir / "empty.png").string());
    // With no parts only the margins remain, twice kSnapshotMargin each way. RenderCircuitToBitmap
    // itself gives no picture for an empty design, so the tool has to supply this blank one.
    ASSERT_EQ(blank.GetSize(), CSize(2 * kSnapshotMargin, 2 * kSnapshotMargin));
    // The expected count is the full pixel number, (2 * margin) squared, so a single pixel of
    // another colour fails.
    EXPECT_EQ(CountColour(blank, kWhite), 4 * kSnapshotMargin * kSnapshotMargin);
}

}  // namespace
