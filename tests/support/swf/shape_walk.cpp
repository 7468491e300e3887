/*
 * Reads shapes and font glyphs record by record without painting and sums up what was found in a
 * ShapeWalk. WalkShape sets up a ShapeReader and reads the styles first, while WalkGlyphs finds
 * each glyph through the font's offset table; both then pass the reader to WalkRecords for the
 * edges. Characters of other types give an empty result.
 */
#include "support/swf/shape_walk.h"

#include <algorithm>

namespace swf::gen {

namespace {

// Stops at the end record, at a failure or after maxRecords records; in the last case neither
// ended nor failed is set, which tells a cut walk from the others.
void WalkRecords(ShapeReader& r, ShapeWalk& walk, int maxRecords) {
    Curve curve;
    for (int i = 0; i < maxRecords; ++i) {
        const int result = r.GetEdge(curve);
        if (result == kEdgeEnd) {
            walk.ended = true;
            return;
        }
        if (result == kEdgeFailed) {
            walk.failed = true;
            return;
        }
        if (result != kEdgeRecord) {
            ++walk.styleChanges;
            // Style changes use up maxRecords too, so a shape made of nothing else still ends the
            // loop.
            continue;
        }
        ++walk.edges;
        curve.isLine ? ++walk.lines : ++walk.curves;
        RectExtend(walk.deviceBounds, curve.anchor1);
        RectExtend(walk.deviceBounds, curve.anchor2);
        // The control point counts as well, so the bounds enclose the curve but can be larger than
        // it.
        RectExtend(walk.deviceBounds, curve.control);
        // Only the first 64 edges are kept for inspection; the counters and bounds go on for the
        // rest.
        if (walk.curveList.size() < 64) walk.curveList.push_back(curve);
    }
}

}  // namespace

ShapeWalk WalkShape(Timeline& timeline, const Character& c, const Matrix& m, Fixed ratio, int maxRecords) {
    ShapeWalk walk;
    if (c.type != kCharShape && c.type != kCharMorphShape) return walk;
    ShapeReader r;
    r.Init(&timeline, c.Bytes(), c.data, c.dataEnd, m);
    r.hasAlpha = c.tagCode == kTagDefineShape3 || c.type == kCharMorphShape;
    r.morph = c.type == kCharMorphShape;
    r.ratio = ratio;
    // The offset is not used, but it stands before the styles, so it has to be read past.
    if (r.morph) r.GetDWord();  // offset of the end edges
    walk.stylesRead = r.ReadStyles();
    if (!walk.stylesRead) return walk;
    walk.fills = r.FillCount();
    walk.lineStyles = r.LineCount();
    WalkRecords(r, walk, maxRecords);
    return walk;
}

std::vector<ShapeWalk> WalkGlyphs(Timeline& timeline, const Character& font, int maxGlyphs) {
    std::vector<ShapeWalk> glyphs;
    if (font.type != kCharFont || font.tagCode != kTagDefineFont) return glyphs;
    TagReader table = font.Reader();
    const int count = std::min<int>(font.glyphCount, maxGlyphs);
    for (int i = 0; i < count; ++i) {
        table.SetPosition(font.data + 2 * static_cast<size_t>(i));
        const size_t offset = table.GetWord();
        ShapeWalk walk;
        ShapeReader r;
        const size_t start = std::min<size_t>(font.data + offset, font.dataEnd);
        r.Init(&timeline, font.Bytes(), start, font.dataEnd, Matrix{});
        // A glyph has no style lists, only the bit counts for style indices, so there is nothing
        // here that could set stylesRead to false.
        r.ReadStyleBits();
        walk.stylesRead = true;
        WalkRecords(r, walk, 100000);
        glyphs.push_back(std::move(walk));
    }
    return glyphs;
}

}  // namespace swf::gen
