/*
 * Turns one character into edge targets and paints them in a single pass. Shapes and morph shapes
 * give one target, a DefineFont font gives one for each glyph, and any other character gives none,
 * so the paint runs empty and the result is 0.
 */
#include "support/swf/shape_paint.h"

#include <algorithm>
#include <vector>

namespace swf::gen {

int PaintCharacter(Timeline& timeline, const Character& c, Rasterizer& r, EdgePools& pools, const Matrix& m,
                   Fixed ratio, int maxGlyphs) {
    std::vector<EdgeTarget> targets;
    ShapeEdgeBuilder builder;
    const bool aa = r.AntiAlias();
    if (c.type == kCharShape) {
        targets.push_back(pools.Target(aa, &r));
        builder.BuildShape(targets.back(), &timeline, c, m, CxIdentity(), nullptr);
    } else if (c.type == kCharMorphShape) {
        targets.push_back(pools.Target(aa, &r));
        builder.BuildMorph(targets.back(), &timeline, c, m, CxIdentity(), ratio, nullptr);
    } else if (c.type == kCharFont && c.tagCode == kTagDefineFont && c.Bytes()) {
        TagReader table = c.Reader();
        const int count = std::min<int>(c.glyphCount, maxGlyphs);
        // A negative maxGlyphs makes count negative, which would become a huge size in the cast.
        targets.reserve(static_cast<size_t>(std::max(count, 0)));
        for (int i = 0; i < count; ++i) {
            // The table has a 16-bit offset for each glyph, counted from the start of the table:
            // glyph 3 is read at data + 6. An offset past the end is cut to dataEnd.
            table.SetPosition(c.data + 2 * static_cast<size_t>(i));
            const size_t start = std::min<size_t>(c.data + table.GetWord(), c.dataEnd);
            targets.push_back(pools.Target(aa, &r));
            builder.BuildGlyph(targets.back(), c.Bytes(), start, c.dataEnd, m, ColorWord(0, 0, 0), nullptr);
        }
    }
    int edges = 0;
    r.BeginPaint();
    for (EdgeTarget& t : targets) {
        r.AddEdges(t.edges, t.fills, nullptr);
        edges += t.edgeCount;
    }
    r.Paint();
    // The rasteriser was given these edges, so they go back only after Paint.
    for (EdgeTarget& t : targets) t.Release();
    return edges;
}

}  // namespace swf::gen
