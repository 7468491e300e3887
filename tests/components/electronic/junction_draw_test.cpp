// How the junction devices show their state while the design animates: an
// LED's frame is its brightness, the phototransistor's light bar grows with
// the light level, the opto-isolator's LED glows over its picture.
#include <gtest/gtest.h>

#include <set>

#include "../../core/draw_test_util.h"
#include "components/electronic/diodes.h"
#include "components/electronic/transistors.h"
#include "core/circuit.h"
#include "electronic_fixture.h"

namespace {

using namespace draw_test;
using namespace electronic_test;

// Draws single parts on a small canvas and judges them by the colour of the pixels that come out.
// The tests set a part's display or control state directly, so no circuit is run; Drawn then moves
// the part to a fixed spot, draws it with the given flags and keeps the pixels one colour test
// accepts. Counts, rows and positions of those pixels stand for brightness, bar height and place.
// The drawing context is shared, so it is reset before and after each test.
class JunctionDrawTest : public ElectronicTest {
protected:
    void SetUp() override {
        ElectronicTest::SetUp();
        ResetDrawingContext();
    }
    void TearDown() override {
        ResetDrawingContext();
        ElectronicTest::TearDown();
    }
    // The part drawn alone at (8, 8) on a white canvas.
    static Pixels Drawn(CComponent& part, uint32_t flags, bool (*kind)(COLORREF)) {
        // Draw takes no target, so the canvas must exist before the call. The part stays moved
        // afterwards, which later position checks use.
        Canvas canvas(96, 96);
        part.Offset(CSize(8 - part.bounds.left, 8 - part.bounds.top));
        part.Draw(flags);
        Pixels s;
        for (const auto& p : canvas.NotWhite())
            if (kind(canvas.At(p.first, p.second))) s.insert(p);
        return s;
    }
    static bool Reddish(COLORREF c) { return GetRValue(c) > 150 && GetGValue(c) < 120 && GetBValue(c) < 120; }
    static bool Lit(COLORREF c) { return GetRValue(c) > 240 && GetGValue(c) > 230 && GetBValue(c) < 200; }
    static std::set<int> Rows(const Pixels& s) {
        std::set<int> rows;
        for (const auto& p : s) rows.insert(p.second);
        return rows;
    }
};

TEST_F(JunctionDrawTest, AnLedShowsItsBrightnessOnlyWhileAnimating) {
    auto* led = Add(new CLED);
    led->displayState = 10;
    const size_t bright = Drawn(*led, kAnimation, Reddish).size();
    EXPECT_GT(bright, 20u);
    EXPECT_TRUE(Drawn(*led, 0, Reddish).empty());
    led->displayState = 0;
    EXPECT_TRUE(Drawn(*led, kAnimation, Reddish).empty());
    led->displayState = 4;
    // A dim LED need not pass Reddish, which wants red above 150, so this asks only for red to
    // exceed green by more than 40.
    const size_t dim = Drawn(*led, kAnimation, [](COLORREF c) { return GetRValue(c) > GetGValue(c) + 40; }).size();
    EXPECT_GT(dim, 0u);
}

TEST_F(JunctionDrawTest, ThePhototransistorsLightBarGrowsWithTheLevel) {
    auto* q = Add(new CPhotoQ);
    size_t previous = 0;
    for (int level : {0, 5, 12, 20}) {
        // The control runs against the light: level 0 is set as kLevels and level 20 as kLevels -
        // 20. The levels must rise, since each is compared with the one before.
        q->SetControlState(nullptr, CPhotoQ::kLevels - level);
        const size_t rows = Rows(Drawn(*q, kAnimation, Lit)).size();
        if (level == 0) EXPECT_EQ(rows, 0u);
        else EXPECT_GT(rows, previous) << level;
        previous = rows;
    }
    EXPECT_TRUE(Drawn(*q, 0, Lit).empty());
}

TEST_F(JunctionDrawTest, TheIsolatorsLedGlowsInItsCorner) {
    for (int o : {0, 2}) {
        SCOPED_TRACE(o);
        design = NewElectronicDesign();
        auto* iso = Add(new CIsolator);
        iso->ApplyRotation(o, 0, 0, 0, {}, 0, 0);
        iso->displayState = 10;
        const Pixels glow = Drawn(*iso, kAnimation, Reddish);
        // Without this, an empty set would pass the position loop unchecked.
        ASSERT_FALSE(glow.empty());
        // The LED's corner: the left 24 units upright, the right 24 turned
        // half way round.
        for (const auto& p : glow) {
            if (o == 0) EXPECT_LT(p.first, 8 + 24);
            else EXPECT_GE(p.first, 8 + iso->bounds.Width() - 24);
        }
        iso->displayState = 0;
        EXPECT_TRUE(Drawn(*iso, kAnimation, Reddish).empty());
    }
}

}  // namespace
