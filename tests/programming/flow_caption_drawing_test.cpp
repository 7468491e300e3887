// How the captions of flowchart blocks look on the sheet: a caption is
// drawn whole inside its block, however long the block's statement (on
// several lines or smaller), in the designs as they are stored; the further
// lines of a caption of several lines are laid out under the block, clear of
// the flow line that leaves it.
#include <algorithm>
#include <string>
#include <vector>

#include "core/design_file.h"
#include "core/design_snapshot.h"
#include "flowchart_fixture.h"
#include "graphics/bitmap.h"
#include "graphics/primitives.h"
#include "programming/flowchart/flow_output.h"
#include "programming/flowchart/flow_serial.h"
#include "support/flowchart/chip_designs.h"
#include "text/flow_meter_message.h"

namespace {

using namespace flowchart_test;

class FlowCaptionDrawingTest : public FlowchartTest {};

std::string Example(const char* name) { return std::string(VEXO_SOURCE_DIR) + "/examples/" + name; }

// The rectangle (in design units) holding every pixel the caption draws:
// the design drawn with and without the caption's text, compared. Empty
// when it draws nothing.
// The design drawn with and without the caption's text.
struct CaptionPixels {
    CBitmap with, without;
    CRect area;
    // Whether the caption draws the design point (x, y).
    bool Inked(int x, int y) const {
        return with.GetPixel(x - area.left, y - area.top) != without.GetPixel(x - area.left, y - area.top);
    }
};
void DrawWithAndWithout(CCircuit* design, CFlowMeterMessage* caption, CaptionPixels& out) {
    CRect other;
    RenderCircuitToBitmap(out.area, out.with, design, 0, true, false);
    const std::string shown = caption->GetShownText();
    caption->SetText("");
    RenderCircuitToBitmap(other, out.without, design, 0, true, false);
    caption->SetText(shown);
    EXPECT_EQ(out.area, other);
}

CRect CaptionInk(CCircuit* design, CFlowMeterMessage* caption) {
    CaptionPixels pixels;
    DrawWithAndWithout(design, caption, pixels);
    const CBitmap& with = pixels.with;
    const CBitmap& without = pixels.without;
    const CRect& area = pixels.area;
    CRect ink(0, 0, 0, 0);
    bool any = false;
    for (int y = 0; y < with.Height(); ++y)
        for (int x = 0; x < with.Width(); ++x) {
            if (with.GetPixel(x, y) == without.GetPixel(x, y)) continue;
            const CRect dot(area.left + x, area.top + y, area.left + x + 1, area.top + y + 1);
            if (!any) ink = dot;
            else ink.UnionRect(ink, dot);
            any = true;
        }
    return ink;
}

template <class T>
std::vector<T*> BlocksOf(CCircuit& design) {
    std::vector<T*> out;
    CPartIterator it(&design);
    while (CPart* p = it.Next())
        if (auto* b = dynamic_cast<T*>(p)) out.push_back(b);
    return out;
}

// The output blocks of the blinking-LED design say "Switch on Output0" and
// "Switch off Output0": each caption is drawn whole inside its block, both
// as loaded and when the block builds it anew; the block keeps its full
// text.
TEST_F(FlowCaptionDrawingTest, AOneLineCaptionStaysInsideItsBlock) {
    DesignLoadResult loaded = LoadDesignFile(Example("flowchart-blink.wzn"));
    ASSERT_TRUE(loaded.design) << loaded.error;
    const std::vector<CFlowOutput*> blocks = BlocksOf<CFlowOutput>(*loaded.design);
    ASSERT_EQ(blocks.size(), 2u);
    for (CFlowOutput* block : blocks) {
        CFlowMeterMessage* caption = block->GetCaptionChild();
        ASSERT_NE(caption, nullptr);
        for (int fresh : {0, 1}) {
            if (fresh) block->UpdateCaption();
            const std::string shown = caption->GetShownText();
            const CRect ink = CaptionInk(loaded.design.get(), caption);
            ASSERT_FALSE(ink.IsRectEmpty()) << shown;
            CRect inside = block->bounds;
            inside.DeflateRect(1, 0);
            EXPECT_GE(ink.left, inside.left) << "'" << shown << "' (fresh " << fresh << ")";
            EXPECT_LE(ink.right, inside.right) << "'" << shown << "' (fresh " << fresh << ")";
        }
        EXPECT_EQ(caption->GetFullMessage().rfind("Switch ", 0), 0u) << caption->GetFullMessage();
        EXPECT_EQ(block->text.rfind("Switch ", 0), 0u) << block->text;
    }
}

// The send block of the serial design shows what it sends on three lines;
// they are drawn under one another inside the caption's box, not as one
// line running over the chip's pin names beside the flowchart, and not
// across the flow line that leaves the block.
TEST_F(FlowCaptionDrawingTest, ACaptionOfSeveralLinesIsLaidOutInItsBox) {
    DesignLoadResult loaded = LoadDesignFile(Example("flowchart-serial.wzn"));
    ASSERT_TRUE(loaded.design) << loaded.error;
    const std::vector<CFlowSend*> blocks = BlocksOf<CFlowSend>(*loaded.design);
    ASSERT_EQ(blocks.size(), 1u);
    CFlowMeterMessage* caption = blocks[0]->GetCaptionChild();
    ASSERT_NE(caption, nullptr);
    ASSERT_EQ(std::count(caption->GetShownText().begin(), caption->GetShownText().end(), '\n'), 2)
        << caption->GetShownText();
    const CRect ink = CaptionInk(loaded.design.get(), caption);
    ASSERT_FALSE(ink.IsRectEmpty());
    const CRect box = caption->bounds;
    EXPECT_GE(ink.left, box.left);
    EXPECT_LE(ink.right, box.right);
    EXPECT_GE(ink.top, box.top);
    EXPECT_LE(ink.bottom, box.bottom);
    // Three lines: taller than two lines of the label font.
    EXPECT_GT(ink.Height(), 2 * MeasureText("Send").cy) << "the lines were not stacked";
    // Below the block nothing is drawn on the flow line from its middle.
    const int flowX = blocks[0]->bounds.CenterPoint().x;
    const CRect below(flowX - 1, blocks[0]->bounds.bottom, flowX + 2, box.bottom);
    CaptionPixels pixels;
    DrawWithAndWithout(loaded.design.get(), caption, pixels);
    for (int y = below.top; y < below.bottom; ++y)
        for (int x = below.left; x < below.right; ++x)
            EXPECT_FALSE(pixels.Inked(x, y)) << "the text lies on the flow line at " << x << "," << y;
}

// The layout of a caption's whole text in its block, with characters 6
// units wide and lines 12 high at full size (both scaled with the size).
CSize FakeMeasure(std::string_view text, int percent) {
    int characters = 0;
    for (const char c : text) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return CSize(characters * 6 * percent / 100, 12 * percent / 100);
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) out += (out.empty() ? "" : "|") + line;
    return out;
}

TEST(CaptionLayoutTest, TheWholeTextIsLaidOutInTheBlockOnSeveralLinesOrSmaller) {
    const CaptionArea box{44, 20, CaptionShape::Box};
    CaptionArea marked = box;
    marked.cornerWidth = 6;
    marked.cornerHeight = 6;
    const CaptionArea diamond{40, 40, CaptionShape::Diamond};
    struct Case {
        const char* text;
        CaptionArea area;
        const char* lines;  // joined with '|'
        int percent;
        bool fits;
    };
    const Case cases[] = {
        {"Stop", box, "Stop", 100, true},
        {"Wait 0.5s", box, "Wait 0.5s", 80, true},
        {"Switch on Output0", box, "Switch on|Output0", 80, true},
        // The first of stacked lines keeps clear of the corner marks.
        {"Switch on Output0", marked, "Switch|on Output0", 70, true},
        // The diamond narrows away from its middle row.
        {"Input0 On?", diamond, "Input0|On?", 60, true},
        {"a_Input1 >= 100 ?", diamond, "a_Input1|>= 100 ?", 50, true},
        // A word wider than every line is broken inside it.
        {"Subroutine123456", box, "Subrouti|ne123456", 90, true},
        // Nothing fits: the smallest size, every character kept.
        {"a very long statement that no block of this size could hold at any size", box,
         "a very long|statement that|no block of|this size|could hold at|any size", 50, false},
        {"", box, "", 100, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const CaptionFit fit = FitCaptionText(c.text, c.area, FakeMeasure);
        EXPECT_EQ(Joined(fit.lines), c.lines);
        EXPECT_EQ(fit.percent, c.percent);
        EXPECT_EQ(fit.fits, c.fits);
        if (!fit.fits) continue;
        // Every line within the width its row of the area offers.
        const int height = static_cast<int>(fit.lines.size()) * fit.lineHeight;
        const int top = (c.area.height - height) / 2;
        ASSERT_LE(height, c.area.height);
        for (size_t i = 0; i < fit.lines.size(); ++i) {
            int width = CaptionBandWidth(c.area, top + static_cast<int>(i) * fit.lineHeight,
                                         top + static_cast<int>(i + 1) * fit.lineHeight);
            if (fit.lines.size() > 1 && top + static_cast<int>(i) * fit.lineHeight < c.area.cornerHeight)
                width -= 2 * c.area.cornerWidth;
            EXPECT_LE(FakeMeasure(fit.lines[i], fit.percent).cx, width) << fit.lines[i];
        }
    }
}

TEST(CaptionLayoutTest, TheWholeTextOfAShortenedCaption) {
    struct Case {
        const char* shown;
        const char* full;
        const char* whole;
    };
    const Case cases[] = {
        {"Switch ..", "Switch on Output0", "Switch on Output0"},
        {" Wait 0.5s", " Wait 0.5s", "Wait 0.5s"},
        {"x = ran..", "x = random", "x = random"},
        {"Input0.. On?", "Input0 On?", "Input0 On?"},
        {".. >= 100 ?", "a_Input1 >= 100 ?", "a_Input1 >= 100 ?"},
        {"Subrout..", "Call subroutine Subroutine12", "Subroutine12"},
        {"Shared", "Call subroutine Shared", "Shared"},
        // Not a shortened form of the message: the shown text stands.
        {"abc..", "xyz", "abc.."},
        {"Stop", "", "Stop"},
    };
    for (const Case& c : cases) EXPECT_EQ(WholeCaptionText(c.shown, c.full), c.whole) << c.shown;
}

// Every block caption of the flowchart examples and of a design with one
// block of each kind is drawn whole: no "..", every word of the block's
// text, each line inside the block (the further lines of a send block
// under it, right of its flow line).
TEST_F(FlowCaptionDrawingTest, EveryBlockCaptionIsDrawnWholeInsideItsBlock) {
    std::vector<std::unique_ptr<CCircuit>> designs;
    for (const char* name : {"flowchart-blink.wzn", "flowchart-serial.wzn", "flowchart-subroutine.wzn"}) {
        DesignLoadResult loaded = LoadDesignFile(Example(name));
        ASSERT_TRUE(loaded.design) << name << ": " << loaded.error;
        designs.push_back(std::move(loaded.design));
    }
    designs.push_back(BuildPortBlocksSample());
    int whole = 0;
    for (const auto& design : designs) {
        // Measured as drawn: the design's drawing context in place.
        CBitmap bitmap;
        CRect area;
        RenderCircuitToBitmap(area, bitmap, design.get(), 0, true, false);
        for (CFlowObject* block : BlocksOf<CFlowObject>(*design)) {
            CFlowMeterMessage* caption = block->GetCaptionChild();
            if (!caption || caption->GetFitWidth() == 0) continue;
            const std::string shown = caption->GetShownText();
            SCOPED_TRACE(shown + " / " + caption->GetFullMessage());
            const CFlowMeterMessage::DrawnCaption drawn = caption->LayOutForDrawing(shown);
            if (!drawn.whole) {
                EXPECT_EQ(shown.find(".."), std::string::npos);
                continue;
            }
            ++whole;
            ASSERT_FALSE(drawn.lines.empty());
            const CRect inside = caption->FitArea();
            const bool severalLines = shown.find('\n') != std::string::npos;
            std::string words;
            for (const CFlowMeterMessage::DrawnLine& line : drawn.lines) {
                EXPECT_EQ(line.text.find(".."), std::string::npos) << line.text;
                words += line.text + " ";
                if (line.rect.top >= inside.bottom && severalLines) {
                    EXPECT_GT(line.rect.left, block->bounds.CenterPoint().x) << line.text;
                    EXPECT_LE(line.rect.right, caption->bounds.right) << line.text;
                    continue;
                }
                EXPECT_GE(line.rect.left, inside.left) << line.text;
                EXPECT_LE(line.rect.right, inside.right) << line.text;
                EXPECT_GE(line.rect.top, inside.top) << line.text;
                EXPECT_LE(line.rect.bottom, inside.bottom) << line.text;
            }
            // Nothing of the statement is lost.
            const std::string first = severalLines ? shown.substr(0, shown.find('\n')) : shown;
            std::string expected = WholeCaptionText(first, severalLines ? first : caption->GetFullMessage());
            for (const char* gone : {" ", "\n"})
                for (std::string* t : {&words, &expected})
                    for (size_t at; (at = t->find(gone)) != std::string::npos;) t->erase(at, 1);
            EXPECT_EQ(words.substr(0, expected.size()), expected);
        }
    }
    EXPECT_GE(whole, 8) << "the designs hold long captions";
}

}  // namespace
