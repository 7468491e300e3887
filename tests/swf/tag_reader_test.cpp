/*
 * Checks two layers of movie decoding against bytes built in memory: bit and byte reads within a
 * tag, and the shape reader that decodes style tables and outline records from such bytes. Input
 * comes from literal arrays, hand-laid bit fields or the gen builders, so a failure in a round
 * trip may lie with the writer as well as the reader. A shape is read in a fixed order: set the
 * alpha, morph, ratio and colour transform options, call Init, then ReadStyles, then GetEdge until
 * it reports the end. GetEdge also applies style changes, so the current fills and line are looked
 * at between its calls.
 */
#include <gtest/gtest.h>

#include <vector>

#include "support/swf/swf_writer.h"
#include "swf/shape_reader.h"
#include "swf/tag_reader.h"

namespace swf {
namespace {

using gen::BitWriter;
using gen::Bytes;

TEST(TagReader, SignedBitFieldsExtendTheirTopBit) {
    // A field of n bits with its top bit set stands for its value minus 2^n: 0b11110 in 5 bits is
    // 30 - 32 = -2. Widths 0 and 32 are the limits: the first takes no bits and gives 0, the
    // second is already a full int32_t.
    struct Case {
        uint32_t bits;
        int n;
        int32_t expected;
    } cases[] = {
        {0b11110, 5, -2}, {0b01111, 5, 15}, {0b10000, 5, -16}, {0b1, 1, -1}, {0b0, 1, 0},
        {0, 0, 0},        {0xFFFFFFFF, 32, -1}, {0x7FFFFFFF, 32, 0x7FFFFFFF}, {0b100, 3, -4},
    };
    for (const auto& c : cases) {
        BitWriter w;
        w.Bits(c.bits, c.n);
        w.Bits(0b101, 3);  // a field after it reads unchanged
        const Bytes& b = w.bytes();
        TagReader r(b.data(), 0, b.size());
        EXPECT_EQ(r.GetSBits(c.n), c.expected) << c.bits << "/" << c.n;
        EXPECT_EQ(r.GetBits(3), 0b101u);
    }
}

TEST(TagReader, BitsRunAcrossBytesAndBytesRestartAligned) {
    const uint8_t data[] = {0x89, 0xAB, 0xCD, 0xEF, 0x12, 0x34};
    TagReader r(data, 0, sizeof data);
    EXPECT_EQ(r.GetBits(4), 0x8u);
    EXPECT_EQ(r.GetBits(12), 0x9ABu);
    EXPECT_EQ(r.GetBits(3), 0x6u);  // 110 of 0xCD
    // Words are stored low byte first, so 0xEF, 0x12 give 0x12EF, while bit fields fill from the
    // top bit down. The same difference shows below, where 32 bits give 0x89ABCDEF in reading
    // order.
    EXPECT_EQ(r.GetWord(), 0x12EFu);  // the rest of 0xCD is dropped
    r.SetPosition(0);
    EXPECT_EQ(r.GetBits(32), 0x89ABCDEFu);
    EXPECT_EQ(r.GetDWord(), 0x3412u);  // only two bytes left: the rest reads 0
    EXPECT_TRUE(r.Overrun());
}

TEST(TagReader, NothingIsReadPastTheTagEnd) {
    // The bytes after the tag's end are not the tag's; reads give zeros.
    const uint8_t data[] = {'a', 'b', 'c', 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    // The end is 3 although the array goes on, so a read that ignored the bound would pick up 0xFF
    // bytes and show itself.
    TagReader r(data, 0, 3);
    EXPECT_EQ(r.ReadString(), "abc");
    EXPECT_EQ(r.Position(), 3u);
    // The tag holds no terminator; running into the end while looking for one counts as an
    // overrun, though the position stays at 3.
    EXPECT_TRUE(r.Overrun());
    EXPECT_EQ(r.GetByte(), 0);
    EXPECT_EQ(r.GetBits(8), 0u);
    EXPECT_EQ(r.ReadRGBA(), 0u);
    uint8_t buffer[4] = {9, 9, 9, 9};
    // Moving back makes the tag's bytes readable again after an overrun. From 1 only 'b' and 'c'
    // are left, so the count is 2 and the rest of the buffer keeps its 9s.
    r.SetPosition(1);
    EXPECT_EQ(r.ReadBytes(buffer, 4), 2u);
    EXPECT_EQ(buffer[1], 'c');
    EXPECT_EQ(buffer[2], 9);
    r.SetPosition(0);
    // A skip beyond the end stops at it: 10 from the start of a 3-byte tag leaves 0 bytes, not a
    // wrapped difference.
    r.Skip(10);
    EXPECT_EQ(r.Remaining(), 0u);
    const Rect rect = r.ReadRect();  // all zero bits: a 0-bit rectangle
    EXPECT_EQ(rect, (Rect{0, 0, 0, 0}));
}

TEST(TagReader, StringsStopAtTheirTerminator) {
    const uint8_t data[] = {'h', 'i', 0, 'x', 0};
    TagReader r(data, 0, sizeof data);
    EXPECT_EQ(r.ReadString(), "hi");
    EXPECT_EQ(r.ReadStringCopy(), "x");
    // Both strings took their terminator with them, which puts the position exactly at the end.
    // That alone is no overrun.
    EXPECT_FALSE(r.Overrun());
    EXPECT_EQ(r.ReadString(), "");
}

TEST(TagReader, MatrixDefaultsWithoutScaleAndRotation) {
    BitWriter w;
    w.Bits(0, 1);   // no scale
    w.Bits(0, 1);   // no rotation
    w.Bits(12, 5);  // translate in 12 bits
    // Twelve signed bits hold -2048 to 2047, so both translations fit.
    w.SBits(-100, 12);
    w.SBits(2000, 12);
    const Bytes& b = w.bytes();
    TagReader r(b.data(), 0, b.size());
    // An absent scale reads as 65536, which is 1.0 in 16.16 fixed point, and an absent rotation as
    // 0.
    EXPECT_EQ(r.ReadMatrix(), (Matrix{65536, 0, 0, 65536, -100, 2000}));
}

TEST(TagReader, RecordsReadBackWhatTheWriterWrote) {
    // The last matrix has zero scale with nonzero rotation terms. The writer must store that zero,
    // because a scale left out reads back as 65536.
    const Matrix matrices[] = {
        {65536, 0, 0, 65536, 0, 0},
        {-65536 * 3, 12, -7, 98304, -32768, 32767},
        {0, 65536, -65536, 0, 1, -1},
    };
    for (const Matrix& m : matrices) {
        BitWriter w;
        gen::WriteMatrix(w, m);
        const Bytes& b = w.bytes();
        TagReader r(b.data(), 0, b.size());
        EXPECT_EQ(r.ReadMatrix(), m);
        // Padding bits in the last, partly used byte do not count as remaining.
        EXPECT_EQ(r.Remaining(), 0u);
    }
    // The last rectangle needs 31 bits a side: 1 << 29 is one more than 30 signed bits can hold.
    // That is also the largest width the 5-bit size field can state.
    const Rect rects[] = {{0, 11000, 0, 8000}, {-1, 1, -1, 1}, {0, 0, 0, 0}, {-(1 << 29), 1 << 29, 5, 6}};
    for (const Rect& rect : rects) {
        BitWriter w;
        gen::WriteRect(w, rect);
        const Bytes& b = w.bytes();
        TagReader r(b.data(), 0, b.size());
        EXPECT_EQ(r.ReadRect(), rect);
    }
}

TEST(TagReader, ColourTransformsReadAddTermsFlagFirst) {
    // Add terms only, 9 bits: red +10, green -20, blue 255; no alpha record.
    BitWriter w;
    w.Bits(1, 1);  // has add terms
    w.Bits(0, 1);  // no multiply terms
    // Nine signed bits hold -256 to 255, so the blue term sits at the upper limit.
    w.Bits(9, 4);
    w.SBits(10, 9);
    w.SBits(-20, 9);
    w.SBits(255, 9);
    const Bytes& b = w.bytes();
    TagReader r(b.data(), 0, b.size());
    const ColorTransform cx = r.ReadCxform(false);
    EXPECT_EQ(cx.redAdd, 10);
    EXPECT_EQ(cx.greenAdd, -20);
    EXPECT_EQ(cx.blueAdd, 255);
    // Multipliers not in the data become 256, which is 1.0 in 8.8 fixed point, and missing add
    // terms become 0.
    EXPECT_EQ(cx.redMul, 256);
    EXPECT_EQ(cx.alphaMul, 256);
    EXPECT_EQ(cx.alphaAdd, 0);
    EXPECT_EQ(cx.flags, kCxHasAdd);

    ColorTransform both{0, 128, -255, 512, 3, 0, -4, -256, 255};
    CxUpdateFlags(both);
    for (bool alpha : {false, true}) {
        BitWriter w2;
        gen::WriteCxform(w2, both, alpha);
        const Bytes& b2 = w2.bytes();
        TagReader r2(b2.data(), 0, b2.size());
        // A record written and read without alpha loses that channel's terms, so the neutral pair
        // 256 and 0 is expected in their place.
        ColorTransform expected = both;
        if (!alpha) {
            expected.alphaMul = 256;
            expected.alphaAdd = 0;
        }
        EXPECT_EQ(r2.ReadCxform(alpha), expected) << alpha;
    }
}

// ---- shape reader

Bytes BoxShapeData(int fills) {
    // Style indices start at 1, so fill n has (n - 1) & 0xFF as its first colour component. The
    // box uses the last fill, which makes the tests depend on the highest index being read in
    // full.
    gen::ShapeBuilder s;
    for (int i = 0; i < fills; ++i) s.fills.push_back(gen::SolidFill(ColorWord(i & 0xFF, 1, 2)));
    s.lines.push_back({40, ColorWord(9, 9, 9)});
    s.Fill1(fills).Line(1).Box(0, 0, 100, 200);
    return s.ShapeWithStyle();
}

TEST(ShapeReader, ReadsStylesAndEdgesInDeviceCoordinates) {
    const Bytes data = BoxShapeData(2);
    ShapeReader r;
    r.Init(nullptr, data.data(), 0, data.size(), Matrix{2 * 65536, 0, 0, 65536, 1000, 0});
    ASSERT_TRUE(r.ReadStyles());
    EXPECT_EQ(r.FillCount(), 2);
    EXPECT_EQ(r.LineCount(), 1);
    EXPECT_EQ(r.FillEntry(2)->colour, ColorWord(1, 1, 2));
    EXPECT_EQ(r.FillEntry(1)->order, 1);
    EXPECT_EQ(r.LineEntry(1)->order, 3);  // after the fills
    EXPECT_EQ(r.LineEntry(1)->width, ScaleLineWidth(r.ShapeMatrix(), 40));
    Curve c;
    // One record can move the pen and select styles together; GetEdge then returns the flags of
    // all it changed instead of kEdgeRecord.
    EXPECT_EQ(r.GetEdge(c), kStyleMoveTo | kStyleFill1 | kStyleLine);
    EXPECT_EQ(r.Fill1(), r.FillEntry(2));
    EXPECT_EQ(r.Line(), r.LineEntry(1));
    EXPECT_EQ(r.Fill0(), nullptr);
    // The matrix doubles x and adds 1000, so x = 100 becomes 2 * 100 + 1000 = 1200, while y is
    // unchanged.
    const Point corners[] = {{1200, 0}, {1200, 200}, {1000, 200}, {1000, 0}};
    Point previous{1000, 0};
    for (const Point& corner : corners) {
        ASSERT_EQ(r.GetEdge(c), kEdgeRecord);
        EXPECT_TRUE(c.isLine);
        EXPECT_EQ(c.anchor1, previous);
        EXPECT_EQ(c.anchor2, corner);
        // A straight edge has its control point at the midpoint, so treating it as a quadratic
        // curve gives the same segment.
        EXPECT_EQ(c.control, (Point{(previous.x + corner.x) / 2, (previous.y + corner.y) / 2}));
        previous = corner;
    }
    EXPECT_EQ(r.GetEdge(c), kEdgeEnd);
}

TEST(ShapeReader, CurvesCarryTheirControlPoint) {
    gen::ShapeBuilder s;
    s.fills.push_back(gen::SolidFill(0));
    s.Fill0(1).MoveTo(10, 10).CurveTo(60, -40, 110, 10);
    const Bytes data = s.ShapeWithStyle();
    ShapeReader r;
    r.Init(nullptr, data.data(), 0, data.size(), Matrix{});
    ASSERT_TRUE(r.ReadStyles());
    Curve c;
    // The first record only selects the fill and moves to (10, 10); the curve is the second.
    r.GetEdge(c);
    ASSERT_EQ(r.GetEdge(c), kEdgeRecord);
    EXPECT_FALSE(c.isLine);
    EXPECT_EQ(c.anchor1, (Point{10, 10}));
    EXPECT_EQ(c.control, (Point{60, -40}));
    EXPECT_EQ(c.anchor2, (Point{110, 10}));
}

TEST(ShapeReader, ExtendedStyleCountGivesATableOfCountPlusOne) {
    const Bytes data = BoxShapeData(300);
    // A first byte of 0xFF says that a 16-bit count follows, low byte first: 300 is stored as
    // 0x2C, 0x01.
    EXPECT_EQ(data[0], 0xFF);
    EXPECT_EQ(data[1] | data[2] << 8, 300);
    ShapeReader r;
    r.Init(nullptr, data.data(), 0, data.size(), Matrix{});
    ASSERT_TRUE(r.ReadStyles());
    // Slot 0 is extra because index 0 means no style, so fill 300 needs 301 slots. Its index needs
    // 9 bits, as 8 stop at 255.
    EXPECT_EQ(r.FillTableSize(), 301u);
    EXPECT_EQ(r.FillBits(), 9);
    Curve c;
    r.GetEdge(c);
    ASSERT_NE(r.Fill1(), nullptr);
    // 299 & 0xFF is 43. An index cut to 8 bits would choose fill 300 - 256 = 44, whose component
    // is also 43, so the check of FillBits above is what tells the two apart.
    EXPECT_EQ(r.Fill1()->colour, ColorWord(299 & 0xFF, 1, 2));
}

TEST(ShapeReader, StyleIndicesOutsideTheArraysMeanNoStyle) {
    BitWriter w;
    w.U8(1);  // one solid fill
    w.U8(0x00);
    gen::WriteRGB(w, ColorWord(1, 2, 3));
    w.U8(0);  // no lines
    // Both index widths are 4 bits, wider than one fill and no lines require, which leaves room
    // for indices up to 15 that name no entry.
    w.Bits(4, 4);
    w.Bits(4, 4);
    // A 0 bit opens a style record, followed by five flags and then an index for each style flag
    // that is set.
    w.Bits(0, 1);
    w.Bits(kStyleFill0 | kStyleFill1 | kStyleLine, 5);
    w.Bits(9, 4);   // fill 0: 9
    w.Bits(1, 4);   // fill 1: 1
    w.Bits(15, 4);  // line 15
    w.Bits(0, 6);
    const Bytes& data = w.bytes();
    ShapeReader r;
    r.Init(nullptr, data.data(), 0, data.size(), Matrix{});
    ASSERT_TRUE(r.ReadStyles());
    Curve c;
    EXPECT_EQ(r.GetEdge(c), kStyleFill0 | kStyleFill1 | kStyleLine);
    // The raw index stays readable even though it selects nothing; only the style pointer turns
    // null.
    EXPECT_EQ(r.Fill0Index(), 9);
    EXPECT_EQ(r.Fill0(), nullptr);
    EXPECT_NE(r.Fill1(), nullptr);
    EXPECT_EQ(r.Line(), nullptr);
    EXPECT_EQ(r.GetEdge(c), kEdgeEnd);
}

TEST(ShapeReader, ACountTheDataCannotHoldFailsTheRead) {
    BitWriter w;
    w.U8(0xFF);
    w.U16(60000);  // 60000 styles in a few bytes
    w.U8(0);
    w.U8(0);
    const Bytes& data = w.bytes();
    ShapeReader r;
    r.Init(nullptr, data.data(), 0, data.size(), Matrix{});
    EXPECT_FALSE(r.ReadStyles());
    // The table must not have been sized from the false count: just two bytes follow it, far too
    // few for 60000 styles.
    EXPECT_LE(r.FillTableSize(), 1u);
}

TEST(ShapeReader, ManySmallStylesAreNotMistakenForABrokenCount) {
    // The smallest legal styles: bitmap fills with an empty matrix (4 bytes,
    // also in shapes whose colours carry alpha) and gradients without stops
    // (3 bytes); morph bitmap fills of 5 bytes.
    struct Case {
        bool alpha;
        bool morph;
        uint8_t type;
    } cases[] = {
        {true, false, kFillTiledBitmap}, {false, false, kFillClippedBitmap}, {false, false, kFillLinearGradient},
        {true, true, kFillTiledBitmap},  {true, true, kFillRadialGradient},
    };
    for (const auto& c : cases) {
        const int count = 40;
        BitWriter w;
        // Forty of the 4-byte bitmap fills leave 163 bytes after this count. A plausibility test
        // that assumed 5 bytes a style would ask for 200 and refuse valid data.
        w.U8(count);
        for (int i = 0; i < count; ++i) {
            w.U8(c.type);
            if (c.type & 0x40) w.U16(7);
            // Two clear flags and a 5-bit width of 0 make 7 bits, padded to one byte.
            w.U8(0);              // matrix: no scale, no rotation, no translation
            if (c.morph) w.U8(0);  // the end matrix
            if (c.type & 0x10) w.U8(0);  // no stops
        }
        w.U8(0);  // no lines
        // Six bits for each index, since 40 lies between 32 and 63.
        w.U8(0x66);
        w.U8(0);  // end of the shape
        const Bytes& data = w.bytes();
        ShapeReader r;
        r.hasAlpha = c.alpha;
        r.morph = c.morph;
        r.Init(nullptr, data.data(), 0, data.size(), Matrix{});
        ASSERT_TRUE(r.ReadStyles()) << int(c.type) << " morph " << c.morph;
        EXPECT_EQ(r.FillCount(), count);
        EXPECT_EQ(r.FillEntry(count)->type, c.type);
        EXPECT_EQ(r.FillBits(), 6);
        Curve curve;
        EXPECT_EQ(r.GetEdge(curve), kEdgeEnd);
        EXPECT_FALSE(r.Overrun());
    }
}

TEST(ShapeReader, ARecordCutByTheTagEndReadsAsTheEnd) {
    gen::ShapeBuilder s;
    s.fills.push_back(gen::SolidFill(0));
    s.Fill0(1).Box(0, 0, 3000, 3000).Box(10, 10, 20, 20);
    const Bytes full = s.ShapeWithStyle();
    for (size_t cut = 1; cut < full.size(); ++cut) {
        // What follows the cut is junk that must not be read.
        Bytes data(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut));
        // The bytes past the cut are all ones, whereas reads past a tag's end give zeros. Six zero
        // bits are the end record, so a reader that keeps to the bound comes to a normal end.
        data.insert(data.end(), 64, 0xFF);
        ShapeReader r;
        r.Init(nullptr, data.data(), 0, cut, Matrix{});
        // A cut inside the style arrays may fail here, which is acceptable; the checks below are
        // for cuts that leave the styles readable.
        if (!r.ReadStyles()) continue;
        Curve c;
        int result = 0;
        int records = 0;
        // The limit of 100 turns a reader that never ends into a failed check instead of a hang.
        // The two boxes have only eight edges between them.
        while ((result = r.GetEdge(c)) != kEdgeEnd && result != kEdgeFailed && ++records < 100) {
        }
        EXPECT_EQ(result, kEdgeEnd) << "cut at " << cut;
        EXPECT_LE(r.Position(), cut);
        EXPECT_LT(records, 100);
    }
}

TEST(ShapeReader, ColourTransformAndAlphaMarkTransparentFills) {
    gen::ShapeBuilder s(true);
    s.fills.push_back(gen::SolidFill(ColorWord(100, 100, 100, 255)));
    s.fills.push_back(gen::SolidFill(ColorWord(100, 100, 100, 200)));
    s.fills.push_back(gen::GradientFill(0x10, Matrix{}, {{0, ColorWord(0, 0, 0, 255)}, {255, ColorWord(200, 0, 0, 255)}}));
    const Bytes data = s.ShapeWithStyle();
    ShapeReader r;
    r.hasAlpha = true;
    // The second multiplier, 128, halves the first colour component: 100 * 128 / 256 = 50. The
    // alpha terms are neutral here, so transparency depends on the styles' own alpha, 255 or 200.
    r.cxform = ColorTransform{0, 256, 0, 128, 0, 256, 0, 256, 0};
    CxUpdateFlags(r.cxform);
    r.Init(nullptr, data.data(), 0, data.size(), Matrix{});
    ASSERT_TRUE(r.ReadStyles());
    EXPECT_EQ(r.FillEntry(1)->colour, ColorWord(50, 100, 100, 255));
    EXPECT_FALSE(r.FillEntry(1)->transparent);
    EXPECT_TRUE(r.FillEntry(2)->transparent);
    const FillStyle* g = r.FillEntry(3);
    EXPECT_EQ(g->kind, FillKind::Gradient);
    EXPECT_EQ(g->stopCount, 2);
    EXPECT_EQ(g->stopColours[1], ColorWord(100, 0, 0, 255));
    EXPECT_FALSE(g->transparent);
    // An alpha multiplier below 1 lets lower fills show through a gradient.
    r.cxform.alphaMul = 200;
    CxUpdateFlags(r.cxform);
    // Colours are transformed while the styles are read, so a changed transform needs a new Init
    // and ReadStyles. Stops with alpha 255 now come to about 255 * 200 / 256 = 199, below opaque.
    r.Init(nullptr, data.data(), 0, data.size(), Matrix{});
    ASSERT_TRUE(r.ReadStyles());
    EXPECT_TRUE(r.FillEntry(3)->transparent);
}

TEST(ShapeReader, NewStylesReplaceTheArraysAndRaiseTheBase) {
    gen::ShapeBuilder s;
    s.fills.push_back(gen::SolidFill(ColorWord(1, 1, 1)));
    s.fills.push_back(gen::SolidFill(ColorWord(2, 2, 2)));
    s.lines.push_back({20, 0});
    s.Fill0(2).Box(0, 0, 10, 10);
    // Indices count from 1 again in the new arrays, so fill 1 here is the third colour, not the
    // first.
    s.NewStyles({gen::SolidFill(ColorWord(3, 3, 3))}, {}).Fill0(1).Box(0, 0, 10, 10);
    const Bytes data = s.ShapeWithStyle();
    ShapeReader r;
    r.Init(nullptr, data.data(), 0, data.size(), Matrix{});
    ASSERT_TRUE(r.ReadStyles());
    Curve c;
    int result;
    int changes = 0;
    while ((result = r.GetEdge(c)) != kEdgeEnd) {
        ASSERT_NE(result, kEdgeFailed);
        if (result & kStyleNewStyles) {
            ++changes;
            // The base grows by the size of the replaced arrays, 2 fills + 1 line = 3, so the new
            // fill gets order 3 + 1 = 4 and ranks after the earlier styles.
            EXPECT_EQ(r.Base(), 3);
            EXPECT_EQ(r.FillCount(), 1);
            EXPECT_EQ(r.LineCount(), 0);
            // The same record brings the arrays and selects a fill, so the index must be looked up
            // after the replacement; the old fill 1 has another colour.
            ASSERT_NE(r.Fill0(), nullptr);
            EXPECT_EQ(r.Fill0()->colour, ColorWord(3, 3, 3));
            EXPECT_EQ(r.Fill0()->order, 4);
        }
    }
    EXPECT_EQ(changes, 1);
}

TEST(ShapeReader, MorphStylesInterpolateByTheRatio) {
    BitWriter w;
    // In morph data each value is stored as a start and end pair, laid side by side: colours,
    // matrices, gradient stops and line widths alike.
    w.U8(2);
    w.U8(0x00);
    gen::WriteRGBA(w, ColorWord(0, 100, 200, 255));
    gen::WriteRGBA(w, ColorWord(200, 100, 0, 55));
    w.U8(0x10);
    gen::WriteMatrix(w, Matrix{65536, 0, 0, 65536, 0, 0});
    gen::WriteMatrix(w, Matrix{3 * 65536, 0, 0, 65536, 1000, 0});
    w.U8(1);
    w.U8(0);
    gen::WriteRGBA(w, ColorWord(0, 0, 0, 255));
    w.U8(255);
    gen::WriteRGBA(w, ColorWord(255, 255, 255, 255));
    w.U8(1);
    w.U16(20);
    w.U16(60);
    gen::WriteRGBA(w, ColorWord(0, 0, 0, 255));
    gen::WriteRGBA(w, ColorWord(0, 0, 0, 255));
    w.U8(0x11);  // index sizes
    w.Bits(0, 6);
    const Bytes& data = w.bytes();
    ShapeReader r;
    r.morph = true;
    // Half of 65536, so each result is the middle of its pair: alpha 255 and 55 give 155, and x
    // translation 0 and 1000 give 500.
    r.ratio = 32768;
    r.Init(nullptr, data.data(), 0, data.size(), Matrix{});
    ASSERT_TRUE(r.ReadStyles());
    EXPECT_EQ(r.FillEntry(1)->colour, ColorWord(100, 100, 100, 155));
    EXPECT_TRUE(r.FillEntry(1)->transparent);
    const FillStyle* g = r.FillEntry(2);
    EXPECT_EQ(g->matrix, (Matrix{2 * 65536, 0, 0, 65536, 500, 0}));
    // The middle of 0 and 255 is 127.5, and the fraction is dropped.
    EXPECT_EQ(g->ratios[0], 127);
    EXPECT_EQ(g->stopColours[0], ColorWord(127, 127, 127, 255));
    // Widths are interpolated before scaling: 20 and 60 give 40.
    EXPECT_EQ(r.LineEntry(1)->width, ScaleLineWidth(Matrix{}, 40));
    Curve c;
    EXPECT_EQ(r.GetEdge(c), kEdgeEnd);
}

}  // namespace
}  // namespace swf
