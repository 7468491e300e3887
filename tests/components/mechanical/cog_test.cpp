// The cog wheel: framing of angles, the handle on the rim, the fast and
// slow limits of the animation, the split of the large wheels' frames over
// their picture sets, and the stored form.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "components/mechanical/cog.h"
#include "components/mechanical/mechanical_conventions.h"
#include "core/context.h"
#include "graphics/visual/visual.h"

namespace {

// Store writes the file version into the shared core context and leaves it there, so the context
// is reset before and after each test to keep one test's version out of the next.
class CogTest : public ::testing::Test {
protected:
    void SetUp() override { ResetCoreContext(); }
    void TearDown() override { ResetCoreContext(); }
};

TEST_F(CogTest, SizesFollowTheToothCount) {
    for (int n : {8, 16, 24, 40}) {
        SCOPED_TRACE(n);
        CCog cog;
        ASSERT_TRUE(cog.SetTeeth(n));
        EXPECT_EQ(cog.Radius(), 2 * n);
        EXPECT_EQ(cog.PictureRect().Width(), 4 * n + 6);
        EXPECT_EQ(cog.handleRadius, 2 * n - 10);
        EXPECT_DOUBLE_EQ(cog.Pitch(), kTwoPi / n);
        // Every frame and the overlay have a picture of the wheel's size.
        for (int f = 0; f <= CCog::kFrames; ++f) {
            int local = -1;
            CVisual* set = cog.PictureFor(f, local);
            ASSERT_NE(set, nullptr) << f;
            EXPECT_EQ(set->GetFrameWidth(), 4 * n + 6);
            EXPECT_LT(local, set->GetFrameCount()) << f;
        }
    }
    CCog cog;
    // A refused count leaves the wheel as it was, here at the eight teeth it was constructed with.
    for (int n : {0, 7, 12, 41, -8}) EXPECT_FALSE(cog.SetTeeth(n)) << n;
    EXPECT_EQ(cog.Teeth(), 8);
}

TEST_F(CogTest, FramesOfAngles) {
    CCog cog;
    cog.SetTeeth(8);
    const double pitch = cog.Pitch();
    struct Case {
        double angle;
        int frame;
    };
    // Sixteen frames span one pitch and the angle is rounded to the nearest frame. For 8 teeth a
    // frame is about 0.049 rad, so -0.01 rounds to 0, a hair under 15.5 frames gives 15, and a
    // whole pitch wraps to 0. NaN and infinity give 0.
    const Case cases[] = {
        {0.0, 0},
        {pitch / 32.0 + 1e-12, 1},
        {-0.01, 0},
        {pitch / 2.0, 8},
        {pitch - pitch / 32.0 - 1e-9, 15},
        {pitch, 0},
        {-pitch / 16.0, 15},
        {NAN, 0},
        {INFINITY, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(cog.FrameOfAngle(c.angle), c.frame) << c.angle;
    // Never 16, over a sweep of many turns both ways.
    for (int n : {8, 16, 24, 40}) {
        cog.SetTeeth(n);
        // The sweep reaches about 24.7 rad, nearly four turns each way. At 40 teeth a frame is
        // about 0.0098 rad, so some eight samples fall in each.
        for (int i = -20000; i <= 20000; ++i) {
            const int f = cog.FrameOfAngle(i * 0.0012345);
            ASSERT_GE(f, 0);
            ASSERT_LT(f, 16) << i;
        }
    }
}

TEST_F(CogTest, FortyTeethSpreadFourFramesOverEachSet) {
    CCog cog;
    cog.SetTeeth(40);
    int local = -1;
    // With four frames a set, 9 / 4 is set 2 and 9 % 4 is picture 1. The overlay, 16, does not
    // follow that division, which would ask for a fifth set; it lies behind the last set's four
    // frames, at index 4.
    CVisual* set = cog.PictureFor(9, local);
    EXPECT_EQ(set, MechanicalPictures(kCog40FirstSet + 2));
    EXPECT_EQ(local, 1);
    EXPECT_EQ(cog.PictureFor(16, local), MechanicalPictures(kCog40FirstSet + 3));
    EXPECT_EQ(local, 4);
    cog.SetTeeth(16);
    EXPECT_EQ(cog.PictureFor(8, local), MechanicalPictures(kCog16FirstSet + 1));
    EXPECT_EQ(local, 0);
    EXPECT_EQ(cog.PictureFor(16, local), MechanicalPictures(kCog16FirstSet + 1));
    EXPECT_EQ(local, 8);
}

TEST_F(CogTest, HandleSitsAboveTheCentreAtZeroAndTurnsAnticlockwise) {
    CCog cog;
    cog.SetTeeth(16);
    cog.Place(10, 20, 0, 100);
    const CPoint c = cog.Centre();
    EXPECT_EQ(c, CPoint(10 + 35, 20 + 35));
    cog.SetPhase(0.0);
    const int R = cog.handleRadius;
    // The picture is 70 wide, so c is (45, 55) and R is 22. y grows downwards, so at angle 0 the
    // handle is at (42, 30): the point on its circle less 3 on both axes.
    EXPECT_EQ(cog.HandlePosition(), CPoint(c.x - 3, c.y - R - 3));
    // A quarter turn (four teeth of 16) puts it left of the centre.
    cog.UpdateFrame(kTwoPi / 4.0, 0.0, 0.0, 5.0);
    EXPECT_EQ(cog.HandlePosition(), CPoint(c.x - R - 3, c.y - 3));
    // A half turn below it.
    cog.UpdateFrame(kTwoPi / 2.0, 0.0, 0.0, 5.0);
    EXPECT_EQ(cog.HandlePosition(), CPoint(c.x - 3, c.y + R - 3));
}

TEST_F(CogTest, FastWheelsJumpSixFramesAndHideTheHandle) {
    CCog cog;
    cog.SetTeeth(8);
    const double rate = 5.0;
    // Six sixteenths of a pitch per step is the limit for fast, about 1.47 rad/s here. Above it
    // the frame steps by six with the sign of the speed, modulo 16: 3 + 6 = 9, and 3 - 6 = -3
    // wraps to 13.
    const double m = rate * cog.Pitch() * 6.0 / 16.0;
    struct Case {
        double w;
        int frameAfter;  // from frame 3
        int fast;
        int slow;
    };
    const Case cases[] = {
        {m * 1.01, 9, 1, 1},
        {-m * 1.01, 13, 1, 1},
        {m * 0.99, 0, 0, 1},  // slow enough: the exact frame (angle 0)
        {rate * 1.178097245096175, 9, 1, 1},  // fast, yet slow enough to show the handle
        {rate * 1.178097245096175 * 1.0001, 9, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        cog.animationFrame = 3;
        cog.UpdateFrame(0.0, 0.0, c.w, rate);
        EXPECT_EQ(cog.animationFrame, c.frameAfter);
        // The two flags have separate limits and overlap: from about 1.47 to 5.89 rad/s both are
        // 1. At the upper limit itself slow still holds.
        EXPECT_EQ(cog.fast, c.fast);
        EXPECT_EQ(cog.slow, c.slow);
        EXPECT_EQ(cog.exactFrame, 0);
    }
    // The frame shown: the rest frame without animation, the exact frame
    // with flag 0x200.
    cog.restFrame = 5;
    cog.exactFrame = 7;
    cog.animationFrame = 11;
    // Three different values show which field each flag picks; 0x200 wins over 0x4 when both are
    // set.
    EXPECT_EQ(cog.ShownFrame(0), 5);
    EXPECT_EQ(cog.ShownFrame(0x4), 11);
    EXPECT_EQ(cog.ShownFrame(0x204), 7);
}

std::vector<uint8_t> Store(CCog& cog, uint16_t version) {
    Ctx().fileVersion = version;
    std::vector<uint8_t> bytes;
    CArchive ar(bytes);
    cog.Serialize(ar);
    return bytes;
}

TEST_F(CogTest, StoredFormRoundTrips) {
    CCog cog;
    cog.SetTeeth(24);
    cog.Place(12, 8, 0, 120);
    cog.SetPhase(0.3);
    cog.UpdateFrame(1.0, 0.3, 100.0, 5.0);
    cog.axleOverride = 3;
    const std::vector<uint8_t> bytes = Store(cog, 0x20C1);
    EXPECT_EQ(bytes.size(), 15u * 2u);
    CArchive in(bytes.data(), bytes.size());
    CCog back;
    back.Serialize(in);
    EXPECT_EQ(back.Teeth(), 24);
    EXPECT_EQ(back.Centre(), cog.Centre());
    EXPECT_EQ(back.PictureRect(), cog.PictureRect());
    EXPECT_EQ(back.animationFrame, cog.animationFrame);
    EXPECT_EQ(back.restFrame, cog.restFrame);
    EXPECT_EQ(back.exactFrame, cog.exactFrame);
    EXPECT_EQ(back.HandlePosition(), cog.HandlePosition());
    EXPECT_EQ(back.fast, cog.fast);
    EXPECT_EQ(back.slow, cog.slow);
    EXPECT_EQ(back.axleOverride, 3);
    EXPECT_TRUE(in.Warnings().empty());
}

TEST_F(CogTest, OlderFilesKeepTheConstructedSlowFlagAndExactFrame) {
    CCog cog;
    cog.SetTeeth(8);
    cog.slow = 0;
    cog.exactFrame = 9;
    const std::vector<uint8_t> bytes = Store(cog, 3);
    // Two of the fifteen words, the slow flag and the exact frame, are absent at version 3, so
    // loading leaves 1 and 0 instead of the 0 and 9 of the stored wheel.
    EXPECT_EQ(bytes.size(), 13u * 2u);
    CArchive in(bytes.data(), bytes.size());
    CCog back;
    back.Serialize(in);
    EXPECT_EQ(back.slow, 1);
    EXPECT_EQ(back.exactFrame, 0);
}

TEST_F(CogTest, AnUnknownToothCountLoadsAsEightTeethWithAWarning) {
    CCog cog;
    cog.SetTeeth(16);
    cog.animationFrame = 15;
    std::vector<uint8_t> bytes = Store(cog, 0x20C1);
    bytes[0] = 13;  // teeth
    bytes[1] = 0;
    // Words are stored low byte first, so 0xE7, 0x03 reads as 0x03E7, which is 999.
    bytes[10] = 0xE7;  // animation frame 999
    bytes[11] = 0x03;
    CArchive in(bytes.data(), bytes.size());
    CCog back;
    back.Serialize(in);
    EXPECT_EQ(back.Teeth(), 8);
    EXPECT_EQ(in.Warnings().size(), 1u);
    EXPECT_LT(back.animationFrame, 16);
    int local = 0;
    EXPECT_NE(back.PictureFor(back.ShownFrame(0x4), local), nullptr);
}

}  // namespace
