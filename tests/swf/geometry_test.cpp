/*
 * Checks integer geometry against numbers worked out by hand: fixed-point arithmetic, vector
 * lengths, rectangles and affine matrices. Values are 16.16, so 65536 is 1.0, and angles are
 * degrees in the same form. Rect lists xmin, xmax, ymin, ymax, and a matrix {a, b, c, d, tx, ty}
 * sends x to a*x + c*y + tx and y to b*x + d*y + ty. The later groups build on the earlier ones:
 * matrix inverses rely on how FixedDiv treats zero, and rectangle gaps and line widths on
 * PointLength. The tests share no state and can run in any order.
 */
#include "swf/geometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace swf {
namespace {

struct BinaryCase {
    int32_t a;
    int32_t b;
    int32_t expected;
};

TEST(FixedPoint, MultiplyTruncatesTowardZeroAndKeepsLow32Bits) {
    // 3 * 21845 is 65535, one short of 1.0, so it gives 0. The largest square is 2^62 - 2^32 + 1,
    // which shifts down to 2^46 - 2^16, and its low 32 bits read as -65536.
    const BinaryCase cases[] = {
        {-1, 1, 0},                       // -1/65536 truncates to 0, not -1
        {-65536, 98304, -98304},          // -1.0 * 1.5
        {65536, 65536, 65536},
        {3, 21845, 0},
        {-3, 43691, -2},                  // -2.0000...  toward zero
        {0x7FFFFFFF, 0x7FFFFFFF, -65536}, // (2^31-1)^2 / 2^16 keeps its low 32 bits
        {INT32_MIN, 65536 * 2, 0},        // -2^32 wraps to 0
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FixedMul(c.a, c.b), c.expected) << c.a << " * " << c.b;
    }
}

TEST(FixedPoint, DivideTruncatesAndAnswersZeroForZeroDivisor) {
    // 65536 / 3 is 21845.33 and loses its fraction in the same way for both signs. A zero divisor
    // gives 0 rather than a trap, and MatrixInvert counts on that.
    const BinaryCase cases[] = {
        {1, 3, 21845},
        {-1, 3, -21845},
        {65536, 2 * 65536, 32768},
        {7, 0, 0},
        {INT32_MIN, 0, 0},
        {65536, 1, 0},                   // 2^32 keeps its low 32 bits
        {3, 2, 98304},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FixedDiv(c.a, c.b), c.expected) << c.a << " / " << c.b;
    }
}

TEST(FixedPoint, MulDivShiftAndTrigonometry) {
    // The product is formed in full before the shift: -2^32 shifted down by 6 is -2^26. A negative
    // count shifts up instead.
    EXPECT_EQ(MulDivShift(65536, -65536, 6), -(1 << 26));
    EXPECT_EQ(MulDivShift(-3, 1, 1), -1);  // -1.5 toward zero
    // Values beyond the 64-bit range still keep their low 32 bits.
    EXPECT_EQ(MulDivShift(5, 0x7FFFFFFF, -30), -(1 << 30));  // 10737418235 * 2^30
    // The product is odd, so shifting it up by 31 leaves just bit 31 in the low word, for either
    // sign. Shifting by 40 leaves nothing there.
    EXPECT_EQ(MulDivShift(3, 0x7FFFFFFF, -31), INT32_MIN);
    EXPECT_EQ(MulDivShift(-3, 0x7FFFFFFF, -31), INT32_MIN);
    EXPECT_EQ(MulDivShift(0x7FFFFFFF, 0x7FFFFFFF, -40), 0);
    EXPECT_EQ(FixedSin(90 << 16), 65536);
    EXPECT_EQ(FixedCos(0), 65536);
    EXPECT_EQ(FixedCos(90 << 16), 0);  // 4e-12 truncates to 0
    EXPECT_EQ(FixedSin(-90 << 16), -65536);
    EXPECT_EQ(FixedSin(30 << 16), 32767);  // 0.49999999999999994 * 65536
    EXPECT_EQ(FixedAtan2(0, 0), 0);
    // The y argument comes first: (1, 0) points along y and gives 90 degrees.
    EXPECT_EQ(FixedAtan2(1, 0), 90 << 16);
    EXPECT_EQ(FixedAtan2(0, -1), 180 << 16);
    EXPECT_EQ(FixedAtan2(-5, 5), -(45 << 16));
}

TEST(PointLength, UsesTheTableWithinAFewUnits) {
    struct Case {
        Point v;
        double length;
    } cases[] = {
        {{3 * 65536, 4 * 65536}, 5 * 65536.0},
        {{-4 * 65536, 3 * 65536}, 5 * 65536.0},
        {{65536, 0}, 65536.0},
        {{0, -100}, 100.0},
        {{1000, 1000}, 1000 * std::sqrt(2.0)},
        {{12345, 6789}, std::hypot(12345.0, 6789.0)},
    };
    for (const auto& c : cases) {
        const int32_t got = PointLength(c.v);
        // The table makes the length approximate, so 2 units plus one part in 10000 are allowed.
        EXPECT_LE(std::abs(got - c.length), 2 + c.length / 10000) << c.v.x << "," << c.v.y;
    }
    EXPECT_EQ(PointLength({0, 0}), 0);
    EXPECT_EQ(PointLength({3 * 65536, 4 * 65536}), 5 * 65536);  // exactly, r = 0.75 is a table step
    // Equal coordinates read T[64] = round(sqrt(2) * 2^20) = 1482910.
    EXPECT_EQ(PointLength({65536, 65536}), FixedMul(65536, 1482910 >> 4));
    // The magnitude of INT32_MIN does not fit 32 bits; no overflow on the way.
    EXPECT_NE(PointLength({INT32_MIN, 0}), 0);
}

TEST(PointLength, FastLengthAndDistances) {
    EXPECT_EQ(FastLength({3, -4}), 3 + 4 - 1);
    // Takes the larger of the two axis differences, 9, and halves it without the fraction.
    EXPECT_EQ(HalfMaxDistance({0, 0}, {-9, 4}), 4);
    // The tolerance is inclusive and applies to each axis: a point 2 off in both is near, though
    // its straight distance is about 2.83.
    EXPECT_TRUE(PointsNear({10, 10}, {12, 8}, 2));
    EXPECT_FALSE(PointsNear({10, 10}, {13, 10}, 2));
    EXPECT_EQ(PointDistance({65536, 0}, {-2 * 65536, 4 * 65536}), 5 * 65536);
    const Point origin{100, 100};
    EXPECT_EQ(VectorAngle({100, 200}, &origin), 90 << 16);
    const Point p = PolarPoint(65536, 90 << 16, &origin);
    EXPECT_EQ(p, (Point{100, 100 + 65536}));
    const Point n = NormalizeVector({3 * 65536, 4 * 65536}, 65536);
    // 0.6 and 0.8 of 65536 are 39321.6 and 52428.8, both cut down. A zero vector has no direction
    // and stays zero.
    EXPECT_EQ(n, (Point{39321, 52428}));
    EXPECT_EQ(NormalizeVector({0, 0}, 65536), (Point{0, 0}));
}

TEST(Rects, EmptyRectanglesHaveNoAreaAnywhere) {
    // A default Rect is empty, and xmin equal to INT32_MIN marks it. Each operation has to respect
    // that mark.
    const Rect empty;
    const Rect r{0, 10, 0, 20};
    EXPECT_TRUE(RectIsEmpty(empty));
    EXPECT_EQ(empty.xmin, INT32_MIN);
    EXPECT_EQ(RectArea(empty), 0);
    EXPECT_EQ(RectArea(r), 200);
    EXPECT_EQ(RectUnion(empty, r), r);
    EXPECT_EQ(RectUnion(r, empty), r);
    EXPECT_TRUE(RectIsEmpty(RectIntersect(empty, r)));
    EXPECT_FALSE(RectsTouch(empty, r));
    EXPECT_FALSE(RectContains(empty, {0, 0}));
    // Plain arithmetic would turn the mark into an ordinary coordinate, so moving and growing must
    // leave an empty rectangle alone.
    Rect moved = empty;
    RectOffset(moved, 5, 5);
    RectInset(moved, -5);
    EXPECT_TRUE(RectIsEmpty(moved));
    EXPECT_TRUE(RectsNear(empty, Rect{}, 0));
    EXPECT_FALSE(RectsNear(empty, r, 1000));
    // Extending an empty rectangle gives one that holds just the point. It has no area, yet it is
    // no longer empty.
    Rect grown = empty;
    RectExtend(grown, {3, 4});
    EXPECT_EQ(grown, (Rect{3, 3, 4, 4}));
    EXPECT_TRUE(RectIsEmpty(TransformRect(MatrixScale(2 * 65536, 65536), empty)));
}

TEST(Rects, EdgesCountAsInsideAndTouchingAsOverlap) {
    const Rect a{0, 10, 0, 10};
    const Rect b{10, 20, 0, 10};  // shares the edge x = 10
    // Edges belong to the rectangle, so two that share a side meet in a strip of zero width, which
    // counts as not empty.
    EXPECT_EQ(RectIntersect(a, b), (Rect{10, 10, 0, 10}));
    EXPECT_FALSE(RectIsEmpty(RectIntersect(a, b)));
    EXPECT_TRUE(RectsTouch(a, b));
    EXPECT_FALSE(RectOverlapStrict(a, b));
    EXPECT_TRUE(RectOverlapStrict(a, {9, 20, 9, 20}));
    EXPECT_TRUE(RectIsEmpty(RectIntersect(a, {11, 20, 0, 10})));
    EXPECT_TRUE(RectContains(a, {10, 10}));
    EXPECT_FALSE(RectContains(a, {11, 10}));
    EXPECT_EQ(RectFromPoints(5, 9, -1, 2), (Rect{-1, 5, 2, 9}));
    Rect inset = a;
    // 0 + 6 and 10 - 6 cross over, and such a result becomes empty instead of staying inverted.
    RectInset(inset, 6);  // inverted: empty
    EXPECT_TRUE(RectIsEmpty(inset));
    inset = a;
    RectInset(inset, -2);
    EXPECT_EQ(inset, (Rect{-2, 12, -2, 12}));
    // The gap is 13 - 10 = 3 across and 14 - 10 = 4 down, measured as one vector.
    EXPECT_EQ(RectGap(a, {13, 20, 14, 20}), PointLength({3, 4}));
    EXPECT_EQ(RectGap(a, b), 0);
    EXPECT_EQ(RectDiagonal({0, 3 * 65536, 0, 4 * 65536}), 5 * 65536);
}

TEST(Rects, NamedPointsInOrder) {
    const Rect r{0, 10, 20, 31};
    // Four corners starting at (xmin, ymax), then the middles of the sides, then the centre. The
    // middle of 20 and 31 is 25, rounded down.
    const Point expected[] = {{0, 31}, {10, 31}, {10, 20}, {0, 20}, {5, 31}, {10, 25}, {5, 20}, {0, 25}, {5, 25}};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(RectPoint(r, i), expected[i]) << i;
}

TEST(Matrices, InvertingAQuarterTurnGivesTheOppositeTurn) {
    const Matrix quarter{0, 65536, -65536, 0, 0, 0};
    EXPECT_EQ(MatrixInvert(quarter), (Matrix{0, -65536, 65536, 0, 0, 0}));
}

TEST(Matrices, InverseUndoesTheMatrix) {
    const Matrix cases[] = {
        {2 * 65536, 0, 0, 4 * 65536, 1000, -2000},
        {65536, 0, 0, 65536, 40, 60},
        {46341, 46341, -46341, 46341, 500, 700},  // 45 degrees
        {20 * 65536, 3 * 65536, -65536, 10 * 65536, 12345, -999},
        {16384 * 65536, 0, 65536, 16384 * 65536, 0, 0},  // entries with bit 30 set
    };
    for (const Matrix& m : cases) {
        const Matrix inv = MatrixInvert(m);
        const Point p{6000, -3000};
        const Point back = TransformPoint(inv, TransformPoint(m, p));
        // Both matrices are rounded to 16.16, so the round trip may miss by a few units.
        EXPECT_TRUE(PointsNear(back, p, 8)) << m.a << " " << m.b << " -> " << back.x << "," << back.y;
    }
}

TEST(Matrices, SingularAndAxisAlignedInverses) {
    // A singular matrix with skew answers the identity. Without skew each axis is inverted by
    // itself, so a zero scale stays zero.
    EXPECT_EQ(MatrixInvert({65536, 65536, 65536, 65536, 5, 5}), MatrixIdentity());
    EXPECT_EQ(MatrixInvert({0, 0, 0, 0, 0, 0}), (Matrix{0, 0, 0, 0, 0, 0}));  // FixedDiv by 0 gives 0
    // Scales 2 and 0.5 invert to 0.5 and 2, and the offsets become -100 * 0.5 = -50 and -100 * 2 =
    // -200.
    EXPECT_EQ(MatrixInvert({2 * 65536, 0, 0, 65536 / 2, 100, 100}), (Matrix{32768, 0, 0, 131072, -50, -200}));
}

TEST(Matrices, ConcatAppliesTheFirstThenTheSecond) {
    const Matrix scale = MatrixScale(2 * 65536, 3 * 65536);
    const Matrix move{65536, 0, 0, 65536, 10, 20};
    const Matrix quarter{0, 65536, -65536, 0, 0, 0};
    const Point p{5, 7};
    for (const auto& [m, n] : {std::pair{scale, move}, std::pair{move, scale}, std::pair{quarter, move},
                               std::pair{move, quarter}, std::pair{scale, quarter}}) {
        EXPECT_EQ(TransformPoint(MatrixConcat(m, n), p), TransformPoint(n, TransformPoint(m, p)));
    }
    EXPECT_EQ(MatrixConcat(scale, move), (Matrix{2 * 65536, 0, 0, 3 * 65536, 10, 20}));
    // Here the move comes first and is scaled too: 10 * 2 is 20 and 20 * 3 is 60.
    EXPECT_EQ(MatrixConcat(move, scale), (Matrix{2 * 65536, 0, 0, 3 * 65536, 20, 60}));
    EXPECT_TRUE(MatricesNear(MatrixConcat(quarter, MatrixInvert(quarter)), MatrixIdentity(), 0));
}

TEST(Matrices, TransformsRectsLineWidthsAndUprightTest) {
    const Matrix quarter{0, 65536, -65536, 0, 100, 0};
    // x becomes 100 - y and y becomes x, so the corners swap order and the bounds must be sorted
    // again.
    EXPECT_EQ(TransformRect(quarter, {0, 10, 0, 20}), (Rect{80, 100, 0, 10}));
    // The width is sent through the matrix as the vector (20, 20), and its length is multiplied by
    // 46341, which is 1 / sqrt(2), to get back to one axis.
    EXPECT_EQ(ScaleLineWidth(MatrixIdentity(), 20), FixedMul(46341, PointLength({20, 20})));
    EXPECT_NEAR(ScaleLineWidth(MatrixScale(2 * 65536, 2 * 65536), 100), 200, 1);
    EXPECT_EQ(ScaleLineWidth(MatrixScale(1, 1), 1), 1);  // a hairline stays visible
    EXPECT_EQ(ScaleLineWidth(MatrixScale(1, 1), 0), 0);
    // Skew up to 16 units is ignored and 17 is not. Both scales here are positive, and a mirrored
    // x is refused.
    EXPECT_TRUE(IsUprightScale({65536, 16, -16, 2, 9, 9}));
    EXPECT_FALSE(IsUprightScale({65536, 17, 0, 65536, 0, 0}));
    EXPECT_FALSE(IsUprightScale({-65536, 0, 0, 65536, 0, 0}));
}

}  // namespace
}  // namespace swf
