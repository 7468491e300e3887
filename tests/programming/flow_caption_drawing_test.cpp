// How the captions of flowchart blocks look on the sheet: a one-line
// caption is drawn inside its block, however long the block's statement,
// in the designs as they are stored; a caption of several lines is laid
// out line under line in its own box.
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
#include "text/flow_meter_message.h"

namespace {

using namespace flowchart_test;

class FlowCaptionDrawingTest : public FlowchartTest {};

std::string Example(const char* name) { return std::string(VEXO_SOURCE_DIR) + "/examples/" + name; }

// The rectangle (in design units) holding every pixel the caption draws:
// the design drawn with and without the caption's text, compared. Empty
// when it draws nothing.
CRect CaptionInk(CCircuit* design, CFlowMeterMessage* caption) {
    CBitmap with, without;
    CRect area, other;
    RenderCircuitToBitmap(area, with, design, 0, true, false);
    const std::string shown = caption->GetShownText();
    caption->SetText("");
    RenderCircuitToBitmap(other, without, design, 0, true, false);
    caption->SetText(shown);
    EXPECT_EQ(area, other);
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
// "Switch off Output0": each caption is drawn shortened with ".." so that
// it stays inside its block, both as loaded and when the block builds it
// anew; the block keeps its full text.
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
// line running over the chip's pin names beside the flowchart.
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
}

}  // namespace
