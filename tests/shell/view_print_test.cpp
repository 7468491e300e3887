// Printing a design: the page preparation's scale and page count, the
// caption, the print loop into a PDF (checked with poppler and ImageMagick)
// and the preview's run control.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "../export/xml_check.h"
#include "graphics/pdf_sink.h"
#include "graphics/printer_dc.h"
#include "shell/view_print.h"
#include "view_editing_fixture.h"

namespace {

namespace fs = std::filesystem;
using xmlcheck::RunCapture;
using shelltest::ViewEditingFixture;

std::string MakeTempDir() {
    char pattern[] = "/tmp/vexo-print-XXXXXX";
    return ::mkdtemp(pattern) ? std::string(pattern) : std::string();
}

// Pixels darker than light grey inside the bitmap's rectangle.
int Ink(const CBitmap& image, CRect r) {
    int n = 0;
    for (int y = std::max(0, r.top); y < std::min(r.bottom, image.Height()); ++y)
        for (int x = std::max(0, r.left); x < std::min(r.right, image.Width()); ++x) {
            const COLORREF c = image.GetPixel(x, y);
            if (GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 160) ++n;
        }
    return n;
}

class PrintTest : public ViewEditingFixture {
protected:
    void SetUp() override {
        ViewEditingFixture::SetUp();
        ResetPrintState();
    }
    void TearDown() override {
        ResetPrintState();
        ViewEditingFixture::TearDown();
        std::error_code ec;
        if (!dir.empty()) fs::remove_all(dir, ec);
    }
    // Parts at the corners of the rectangle, on a page of the extent.
    void Spread(const CRect& parts, const CRect& extent) {
        Design()->SetExtent(extent);
        AddPart(parts.TopLeft());
        CTestConductance* last = AddPart(parts.TopLeft());
        last->Offset(CSize(parts.right - last->bounds.right, parts.bottom - last->bounds.bottom));
    }
    // The page preparation of one page: its scale and whether it prints.
    bool Prepare(const PageSetup& setup, int page) {
        CPrinterDC dc(setup);
        EXPECT_TRUE(dc.StartPage());
        CPrintInfo info;
        info.curPage = page;
        view->OnPrepareDC(&dc, &info);
        return info.continuePrinting;
    }
    std::string dir;
};

TEST_F(PrintTest, ThePagePreparationScalesAndCountsPagesByTheDesignsSize) {
    struct Case {
        const char* what;
        CRect parts;
        CRect extent;
        int scale;  // the scale of page 1
        int pages;
    };
    // A4 at 300 dpi: 11904 x 16838 twips, usable 10804 x 13958.
    const Case cases[] = {
        {"small design on a large page", CRect(20, 20, 200, 150), CRect(0, 0, 640, 480), 16, 1},
        // Too wide even at scale 1: whole, on two pages side by side.
        {"wider than the page", CRect(0, 0, 12000, 300), CRect(0, 0, 12100, 480), 1, 2},
        {"wider and taller than the page", CRect(0, 0, 12000, 15000), CRect(0, 0, 12100, 15100), 1, 4},
        // At scale 1 exactly, one page.
        {"as wide as the page at scale 1", CRect(0, 0, 10802, 300), CRect(0, 0, 12100, 480), 1, 1},
        // w = 1002, h = 2060: sx = 10, sy = 6; one page only.
        {"extent over 640", CRect(0, 0, 1000, 2000), CRect(0, 0, 1200, 2400), 6, 1},
        // h = 1960 at scale 16 (page height 872): offsets 872 and 1744 fit.
        {"tall design at most 640 wide", CRect(10, 10, 300, 1910), CRect(0, 0, 640, 2400), 16, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Design()->SelectIfInRect(CRect(-30000, -30000, 30000, 30000), kDrawNoRedraw, 0);
        Design()->DeleteSelection(0);
        Spread(c.parts, c.extent);
        ASSERT_EQ(Design()->GetContentRect(false).Width(), c.parts.Width());
        EXPECT_TRUE(Prepare(PageSetup(), 1));
        EXPECT_EQ(ThePrintState().scale, c.scale);
        EXPECT_DOUBLE_EQ(ThePrintState().scaleFactor, c.scale / 16.0);
        EXPECT_EQ(ThePrintState().printRect, CRect(0, 0, 10804 / c.scale, 13958 / c.scale));
        EXPECT_EQ(CountPrintPages(*view, PageSetup()), c.pages) << Design()->GetExtent().Width() << " " << Design()->FitsDefaultWidth();
    }
}

// A design larger than a page at the smallest scale is printed whole: page
// by page across, then down, each page the next tile of the design, its
// caption numbered, its part on its picture. (A small paper keeps the
// design small.)
TEST_F(PrintTest, ADesignTooLargeForAPagePrintsWholeInTilesAcrossAndDown) {
    doc.SetPathName("/tmp/hall.wzn");
    PageSetup setup;
    setup.paperWidth = 500;  // 50 x 80 mm
    setup.paperHeight = 800;
    setup.dotsPerInch = 75;
    // The design's corners first: far apart, they print at scale 1, and the
    // page's area at that scale is a tile.
    Design()->SetExtent(CRect(0, 0, 20000, 20000));
    AddPart(CPoint(100, 100));
    CTestConductance* corner = AddPart(CPoint(100, 100));
    corner->Offset(CSize(19000 - corner->bounds.right, 19000 - corner->bounds.bottom));
    ASSERT_TRUE(Prepare(setup, 1));
    ASSERT_EQ(ThePrintState().scale, 1);
    const CSize tile = ThePrintState().printSize;
    ASSERT_GT(tile.cx, 500);
    ASSERT_GT(tile.cy, 500);
    // Three tiles across and two down: the far corner in the last one, and
    // a part well inside each tile.
    corner->Offset(CSize(100 + 3 * tile.cx - 40 - corner->bounds.right, 100 + 2 * tile.cy - 100 - corner->bounds.bottom));
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 3; ++col) AddPart(CPoint(100 + col * tile.cx + tile.cx / 2, 100 + row * tile.cy + tile.cy / 2));
    ASSERT_EQ(CountPrintPages(*view, setup), 6);
    for (int page = 1; page <= 6; ++page) {
        SCOPED_TRACE(page);
        EXPECT_TRUE(Prepare(setup, page));
        EXPECT_EQ(ThePrintState().scale, 1);
        EXPECT_EQ(ThePrintState().printSize, tile);
        EXPECT_EQ(ThePrintState().pageOffsetX, (page - 1) % 3 * tile.cx);
        EXPECT_EQ(ThePrintState().pageOffset, (page - 1) / 3 * tile.cy);
        EXPECT_EQ(view->GetPrintCaption(page), "hall.wzn : Page " + std::to_string(page) + ".");
        // The tile's part is on the page's picture.
        CBitmap image;
        ASSERT_TRUE(RenderPrintPage(*view, setup, page, false, image));
        EXPECT_GT(Ink(image, CRect(0, 0, image.Width(), image.Height() * 3 / 4)), 0);
    }
    EXPECT_FALSE(Prepare(setup, 7));
}

// A preview page is laid out and drawn under the busy sign, which is taken
// back afterwards; a printed page shows none.
TEST_F(PrintTest, APreviewPageIsDrawnUnderTheBusySign) {
    struct Spy : ScriptedUiService {
        std::vector<std::string> events;
        void SetWaitCursor(bool on) override { events.push_back(on ? "wait on" : "wait off"); }
        void SetStatusText(const std::string& text) override { events.push_back("status " + text); }
    } spy;
    ServiceScope scope(&spy);
    Spread(CRect(20, 20, 200, 150), CRect(0, 0, 640, 480));
    CBitmap page;
    ASSERT_TRUE(RenderPrintPage(*view, PageSetup(), 1, true, page));
    ASSERT_GE(spy.events.size(), 4u);
    EXPECT_EQ(spy.events[0], "wait on");
    EXPECT_EQ(spy.events[1], "status Drawing the print preview. Please wait...");
    EXPECT_EQ(spy.events[spy.events.size() - 2], "status ");
    EXPECT_EQ(spy.events.back(), "wait off");
    int depth = 0;
    for (const std::string& e : spy.events) {
        depth += e == "wait on" ? 1 : e == "wait off" ? -1 : 0;
        EXPECT_GE(depth, 0);
    }
    EXPECT_EQ(depth, 0);
    spy.events.clear();
    ASSERT_TRUE(RenderPrintPage(*view, PageSetup(), 1, false, page));
    for (const std::string& e : spy.events) EXPECT_EQ(e.rfind("status ", 0), std::string::npos) << e;
}

TEST_F(PrintTest, APageWithNoUsableHeightEndsTheJobAfterOnePage) {
    Spread(CRect(10, 10, 300, 400), CRect(0, 0, 640, 480));
    PageSetup setup;
    setup.paperHeight = 400;  // 40 mm: less than the 2880 twips of margin
    ASSERT_TRUE(Prepare(setup, 1));
    EXPECT_LE(ThePrintState().printSize.cy, 0);
    EXPECT_FALSE(Prepare(setup, 2));
    int pages = 0;
    EXPECT_EQ(RunPrintJob(*view, setup, [&](const CBitmap&, int) { return ++pages < 50; }), 1);
    EXPECT_EQ(pages, 1);
}

TEST_F(PrintTest, OnlyDesignsAtMost640WideNumberTheirPages) {
    doc.SetPathName("/tmp/amp.wzn");
    struct Case {
        int width;
        const char* title;
        std::string caption;
    };
    const Case cases[] = {
        {640, "", "amp.wzn : Page 3."},
        {640, "Amplifier", "\"Amplifier\" amp.wzn : Page 3."},
        {641, "Amplifier", "\"Amplifier\" amp.wzn"},
        {0, "", "amp.wzn"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        Design()->SetExtent(CRect(0, 0, c.width, 480));
        Design()->SetTitle(c.title);
        EXPECT_EQ(view->GetPrintCaption(3), c.caption);
    }
}

TEST_F(PrintTest, PrintingPausesTheDesignButThePreviewDoesNot) {
    Spread(CRect(20, 20, 200, 150), CRect(0, 0, 640, 480));
    for (bool preview : {false, true}) {
        SCOPED_TRACE(preview);
        Design()->RunControl(CCircuit::kRunStart);
        window.events.clear();
        CPrinterDC dc{PageSetup()};
        ASSERT_TRUE(dc.StartPage());
        CPrintInfo info;
        info.preview = preview;
        view->OnPrepareDC(&dc, &info);
        info.rectDraw = dc.DPtoLP(CRect(0, 0, dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES)));
        view->OnPrint(&dc, &info);
        const bool stopped = std::find(window.events.begin(), window.events.end(), "kill 1") != window.events.end();
        EXPECT_EQ(stopped, !preview);
        // The page's draw rectangle moved down past what was printed.
        EXPECT_GT(info.rectDraw.top, 0);
        EXPECT_GT(Ink(dc.PageImage(), CRect(0, 0, dc.PageImage().Width(), dc.PageImage().Height())), 0);
    }
}

TEST_F(PrintTest, ThePreviewCommandStopsTheRunAndLeavingItStartsItAgain) {
    struct Frame : MainFrameLink {
        std::vector<int> hides;
        void HideSidePaneForPreview(int hide) override { hides.push_back(hide); }
    } frame;
    struct Host : PrintHost {
        int previews = 0;
        bool Preview(CVexoView&) override {
            ++previews;
            return true;
        }
    } host;
    MainFrameLink* savedFrame = SetMainFrameLink(&frame);
    PrintHost* savedHost = SetPrintHost(&host);
    Design()->RunControl(CCircuit::kRunStart);
    window.events.clear();
    view->OnCommand(57609);  // Print Preview
    EXPECT_EQ(host.previews, 1);
    EXPECT_EQ(frame.hides, std::vector<int>{1});
    EXPECT_NE(std::find(window.events.begin(), window.events.end(), "kill 1"), window.events.end());
    EXPECT_EQ(Design()->IsPaused(), 0);
    window.events.clear();
    view->OnEndPrintPreview();
    EXPECT_EQ(frame.hides, (std::vector<int>{1, 0}));
    EXPECT_NE(std::find_if(window.events.begin(), window.events.end(), [](const std::string& e) { return e.rfind("set 1", 0) == 0; }),
              window.events.end());
    SetPrintHost(savedHost);
    SetMainFrameLink(savedFrame);
}

TEST_F(PrintTest, AThreePageDesignGivesAThreePagePdfWhosePagesMatchTheImages) {
    dir = MakeTempDir();
    ASSERT_FALSE(dir.empty());
    Spread(CRect(10, 10, 300, 1910), CRect(0, 0, 640, 2400));
    const std::string pdf = dir + "/three.pdf";
    EXPECT_EQ(PrintToPdf(*view, PageSetup(), pdf), 3);
    std::string out;
    ASSERT_EQ(RunCapture("pdfinfo " + pdf, out), 0) << out;
    EXPECT_NE(out.find("Pages:           3"), std::string::npos) << out;
    EXPECT_NE(out.find("595.2 x 841.9"), std::string::npos) << out;  // A4 in points

    CBitmap page;
    ASSERT_TRUE(RenderPrintPage(*view, PageSetup(), 1, false, page));
    ASSERT_GT(Ink(page, CRect(0, 0, page.Width(), page.Height())), 0);
    ASSERT_TRUE(page.WritePng(dir + "/page1.png"));
    ASSERT_EQ(RunCapture("pdftoppm -r 75 -f 1 -l 1 -png " + pdf + " " + dir + "/pdf", out), 0) << out;
    ASSERT_EQ(RunCapture("convert " + dir + "/page1.png -filter box -resize 620x877! " + dir + "/scaled.png", out), 0) << out;
    ASSERT_EQ(RunCapture("convert " + dir + "/pdf-1.png -resize 620x877! " + dir + "/pdf1.png", out), 0) << out;
    RunCapture("compare -metric RMSE " + dir + "/scaled.png " + dir + "/pdf1.png null:", out);
    // "absolute (normalised)"
    const size_t open = out.find('(');
    ASSERT_NE(open, std::string::npos) << out;
    EXPECT_LT(std::stod(out.substr(open + 1)), 0.05) << out;
}

TEST_F(PrintTest, APdfThatCannotBeWrittenIsReportedAsAFailure) {
    Spread(CRect(20, 20, 200, 150), CRect(0, 0, 640, 480));
    EXPECT_EQ(PrintToPdf(*view, PageSetup(), "/nonexistent-folder/x/out.pdf"), -1);
    CPdfPageSink sink;
    EXPECT_FALSE(sink.AddPage(CBitmap()));
}

// The example prints on one page whose picture shows the design.
TEST(PrintExampleTest, TheVoltageDividerPrintsOnOnePageThatShowsIt) {
    ResetCoreContext();
    ResetViewContext();
    ResetPrintState();
    ScriptedUiService ui;
    ServiceScope scope(&ui);
    const std::string dir = MakeTempDir();
    ASSERT_FALSE(dir.empty());
    {
        RecordingViewWindow window(CSize(800, 600));
        CVexoDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(std::string(VEXO_SOURCE_DIR) + "/examples/voltage-divider.wzn"));
        CVexoView view(&window);
        view.SetDocument(&doc);
        doc.AddView(&view);
        view.OnUpdate(1);
        const std::string pdf = dir + "/divider.pdf";
        EXPECT_EQ(PrintToPdf(view, PageSetup(), pdf), 1);
        std::string out;
        ASSERT_EQ(RunCapture("pdfinfo " + pdf, out), 0) << out;
        EXPECT_NE(out.find("Pages:           1"), std::string::npos) << out;
        ASSERT_EQ(RunCapture("pdftoppm -r 75 -png " + pdf + " " + dir + "/p", out), 0) << out;
        const CBitmap shown = CBitmap::ReadPng(dir + "/p-1.png");
        ASSERT_FALSE(shown.IsNull());
        // The design's lines and texts in the upper part of the page.
        EXPECT_GT(Ink(shown, CRect(0, 0, shown.Width(), shown.Height() / 2)), 200);
        doc.RemoveView(&view);
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
    ResetViewContext();
    ResetCoreContext();
}

}  // namespace
