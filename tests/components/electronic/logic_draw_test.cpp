// How the logic parts draw: gates and flip-flops in either symbol style
// (the design's non-IEC flag picks the distinctive shapes of frame 0, else
// the IEC frame 1), the indicator's level frames while animating.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <utility>

#include "../../core/draw_test_util.h"
#include "components/electronic/logic_gates.h"
#include "components/electronic/logic_ics.h"
#include "core/circuit.h"
#include "electronic_fixture.h"
#include "graphics/visual/visual.h"

namespace {

using namespace draw_test;
using namespace electronic_test;

// Each drawing becomes a map from pixel position to colour that holds only the non-white pixels,
// so two drawings are equal when the same pixels carry the same colours. Drawn moves the part to a
// fixed spot and runs a draw call; Frame does the same with a direct blit of one frame, which
// gives the picture that Draw is expected to choose. The drawing context is reset before and after
// each test so that its state does not carry over.
class LogicDrawTest : public ElectronicTest {
protected:
    void SetUp() override {
        ElectronicTest::SetUp();
        ResetDrawingContext();
    }
    void TearDown() override {
        ResetDrawingContext();
        ElectronicTest::TearDown();
    }
    using Colours = std::map<std::pair<int, int>, COLORREF>;
    // What a drawing leaves on a white canvas, the part at (8, 8).
    static Colours Drawn(CComponent& part, const std::function<void()>& draw) {
        Canvas canvas(96, 96);
        // The shift is relative to the present bounds: a part with left at 40 moves by -32, and a
        // second call moves it by 0, so repeated drawings line up.
        part.Offset(CSize(8 - part.bounds.left, 8 - part.bounds.top));
        draw();
        Colours out;
        for (const auto& p : canvas.NotWhite()) out[p] = canvas.At(p.first, p.second);
        return out;
    }
    static Colours Frame(CComponent& part, int frame) {
        return Drawn(part, [&] { part.GetVisual()->BlitOriented(8, 8, frame, 0, part.orientation); });
    }
};

TEST_F(LogicDrawTest, GatesAndFlipFlopsDrawInEitherSymbolStyle) {
    const std::function<CComponent*()> makers[] = {
        [] { return new CNAND; },  [] { return new CNAND4; }, [] { return new CNOR; },
        [] { return new CXOR; },   [] { return new CSchmitt; }, [] { return new CInverter; },
        [] { return new CDtype; }, [] { return new CJK; },    [] { return new CRS; },
    };
    for (const auto& make : makers) {
        CComponent* part = Add(make());
        SCOPED_TRACE(part->GetRuntimeClass()->m_lpszClassName);
        ASSERT_NE(part->GetVisual(), nullptr);
        const Colours distinctive = Drawn(*part, [&] { part->Draw(kLogicNonIec); });
        const Colours iec = Drawn(*part, [&] { part->Draw(0); });
        // Guards the two checks below: if both frames looked alike, a Draw that ignored the flag
        // would pass them.
        EXPECT_NE(distinctive, iec);
        EXPECT_EQ(distinctive, Frame(*part, 0));
        EXPECT_EQ(iec, Frame(*part, 1));
    }
}

TEST_F(LogicDrawTest, TheIndicatorShowsItsLevelWhileAnimating) {
    auto* out = Add(new CLogicOut);
    // A level other than 0 is stored first, so the match with frame 0 proves that drawing without
    // kAnimation ignores it.
    out->displayState = 2;
    const Colours still = Drawn(*out, [&] { out->Draw(0); });
    EXPECT_EQ(still, Frame(*out, 0));
    for (uint16_t level : {0, 1, 2}) {
        SCOPED_TRACE(level);
        out->SetLevel(level);
        EXPECT_EQ(Drawn(*out, [&] { out->Draw(kAnimation); }), Frame(*out, level));
    }
    EXPECT_NE(Frame(*out, 0), Frame(*out, 2));
}

}  // namespace
