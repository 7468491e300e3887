/*
 * Paints one Scene in two independent ways and measures how far the pictures differ. For the
 * engine, the shapes are encoded as a small movie, read back through a Timeline, turned into edges
 * and rasterised; glyph shapes skip the movie and go to the edge builder as bare records. For
 * Cairo, the same paths are drawn directly, with pattern matrices, line widths and offsets
 * adjusted to the engine's sampling. SceneMatrix, StyleMatrix and LineUnits serve both sides, so a
 * change to them moves both pictures. CompareAE then counts differing pixels, to be held against
 * OutlineAllowance.
 */
#include "raster_scene.h"

#include <cairo.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "process_runner.h"
#include "swf/character.h"
#include "swf/edges.h"
#include "swf/rasterizer.h"
#include "swf/timeline.h"

namespace swftest {

using namespace swf;

namespace {

// Must stay apart from the shape ids, which start at 10 in the same movie.
constexpr uint16_t kBitmapId = 1;

Fixed ToFixed(double v) { return static_cast<Fixed>(std::lround(v * 65536.0)); }

// Shapes are written in quarter pixels; the scene matrix takes them to
// pixels, or leaves them in quarter pixels for anti-aliased paints.
constexpr double kUnits = 4.0;

// Quarter pixels are exact, 5.5 becoming 22; finer positions are rounded, while Cairo gets them
// unrounded.
int32_t Unit(double v) { return static_cast<int32_t>(std::lround(v * kUnits)); }

Matrix SceneMatrix(bool antialias) { return antialias ? MatrixIdentity() : MatrixScale(kFixedOne / 4, kFixedOne / 4); }

// Style space to shape units.
Matrix StyleMatrix(const SceneShape& s) {
    Matrix m;
    // The scale is 16.16 fixed point but the translation is in whole shape units. A scale of 80 /
    // 32768 gives 80 * 4 * 65536 / 32768 = 640.
    m.a = ToFixed(s.sx * kUnits);
    m.d = ToFixed(s.sy * kUnits);
    m.tx = Unit(s.tx);
    m.ty = Unit(s.ty);
    return m;
}

// The line width in shape units that the engine takes as the scene's
// width in pixels.
uint16_t LineUnits(const SceneShape& s, bool antialias) {
    const Matrix m = SceneMatrix(antialias);
    // Width 12 aims at 12 units in plain paints and at 48 quarter pixels in anti-aliased ones.
    const int target = s.lineWidth * (antialias ? 4 : 1);
    // Searches upwards for the smallest width that scales to at least the target; the bound of
    // 4000 ends the search if none does.
    int units = 1;
    while (units < 4000 && ScaleLineWidth(m, units) < target) ++units;
    return static_cast<uint16_t>(units);
}

gen::ShapeBuilder BuildRecords(const SceneShape& s, bool glyph, bool antialias) {
    gen::ShapeBuilder b(true);
    // Glyph records carry no style lists; PaintWithEngine hands the colour to BuildGlyph instead.
    if (!glyph) {
        switch (s.paint) {
            case Paint::None: break;
            case Paint::Solid: b.fills.push_back(gen::SolidFill(s.colour)); break;
            case Paint::Linear:
            case Paint::Radial:
                b.fills.push_back(gen::GradientFill(s.paint == Paint::Linear ? 0x10 : 0x12, StyleMatrix(s), s.stops));
                break;
            case Paint::RepeatBitmap:
            case Paint::ClipBitmap: {
                // Bit 0x02 turns smoothing off, so an unsmoothed clipped bitmap is 0x41 | 0x02 =
                // 0x43.
                const uint8_t type = (s.paint == Paint::RepeatBitmap ? 0x40 : 0x41) | (s.smooth ? 0 : 0x02);
                b.fills.push_back(gen::BitmapFill(type, kBitmapId, StyleMatrix(s)));
                break;
            }
        }
        if (s.lineWidth > 0) b.lines.push_back({LineUnits(s, antialias), s.lineColour});
    }
    bool first = true;
    for (const PathOp& op : s.path) {
        switch (op.op) {
            case 'M':
                b.MoveTo(Unit(op.x), Unit(op.y));
                // Styles are selected once, at the first move, and stay in force for later
                // outlines of the path. Index 1 is enough because a shape has at most one fill and
                // one line style.
                if (first) {
                    if (glyph || s.paint != Paint::None) b.Fill1(1);
                    if (!glyph && s.lineWidth > 0) b.Line(1);
                    first = false;
                }
                break;
            case 'L': b.LineTo(Unit(op.x), Unit(op.y)); break;
            default: b.CurveTo(Unit(op.cx), Unit(op.cy), Unit(op.x), Unit(op.y)); break;
        }
    }
    return b;
}

gen::Movie BuildMovie(const Scene& scene) {
    gen::MovieWriter w;
    std::vector<uint32_t> pixels;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) pixels.push_back(TestBitmapPixel(x, y));
    w.Tag(gen::kDefineBitsLossless, gen::DefineBitsLosslessBody(kBitmapId, 5, 8, 8, {}, pixels, false));
    uint16_t id = 10;
    for (const SceneShape& s : scene.shapes) {
        // The bounds of 2000 units are 500 pixels, well beyond the default 96 by 64 scene.
        if (!s.glyph) w.Tag(gen::kDefineShape3, gen::DefineShapeBody(id, Rect{0, 2000, 0, 2000}, BuildRecords(s, false, scene.antialias)));
        // Glyphs use up an id too, so shape i has id 10 + i, the number PaintWithEngine looks up.
        ++id;
    }
    w.ShowFrame();
    return w.Finish();
}

// Adds to length without clearing it, so the caller starts it at zero. Curves are measured as 16
// chords, which comes out slightly short of the true length.
void PathLength(const std::vector<PathOp>& path, double& length) {
    double px = 0, py = 0;
    for (const PathOp& op : path) {
        if (op.op == 'M') {
            px = op.x;
            py = op.y;
        } else if (op.op == 'L') {
            length += std::hypot(op.x - px, op.y - py);
            px = op.x;
            py = op.y;
        } else {
            // px and py must remain the curve's start for all 16 steps, so the previous sample is
            // kept separately.
            double lx = px, ly = py;
            for (int i = 1; i <= 16; ++i) {
                const double t = i / 16.0;
                const double x = (1 - t) * (1 - t) * px + 2 * t * (1 - t) * op.cx + t * t * op.x;
                const double y = (1 - t) * (1 - t) * py + 2 * t * (1 - t) * op.cy + t * t * op.y;
                length += std::hypot(x - lx, y - ly);
                lx = x;
                ly = y;
            }
            px = op.x;
            py = op.y;
        }
    }
}

// The width the engine strokes with, in pixels.
double EngineWidth(const SceneShape& s, bool antialias) {
    // Scales the chosen width back as the engine would, with a floor of one pixel: 4 quarter
    // pixels when anti-aliased, 1 otherwise.
    const int units = std::max(ScaleLineWidth(SceneMatrix(antialias), LineUnits(s, antialias)), antialias ? 4 : 1);
    return antialias ? units / 4.0 : units;
}

void CairoPath(cairo_t* cr, const std::vector<PathOp>& path, double offset) {
    double px = 0, py = 0;
    for (const PathOp& op : path) {
        if (op.op == 'M') {
            cairo_move_to(cr, op.x + offset, op.y + offset);
        } else if (op.op == 'L') {
            cairo_line_to(cr, op.x + offset, op.y + offset);
        } else {
            // Cairo has only cubic curves. The exact equivalent puts each control two thirds of
            // the way from an anchor to the quadratic control: (20, 8) to (80, 8) with control
            // (50, 0) gives (40, 2.67) and (60, 2.67).
            const double c1x = px + 2.0 / 3.0 * (op.cx - px), c1y = py + 2.0 / 3.0 * (op.cy - py);
            const double c2x = op.x + 2.0 / 3.0 * (op.cx - op.x), c2y = op.y + 2.0 / 3.0 * (op.cy - op.y);
            cairo_curve_to(cr, c1x + offset, c1y + offset, c2x + offset, c2y + offset, op.x + offset, op.y + offset);
        }
        px = op.x;
        py = op.y;
    }
}

void SetColour(cairo_t* cr, uint32_t c) {
    cairo_set_source_rgba(cr, WordRed(c) / 255.0, WordGreen(c) / 255.0, WordBlue(c) / 255.0, WordAlpha(c) / 255.0);
}

cairo_pattern_t* FillPattern(const SceneShape& s, cairo_surface_t* bitmap, bool antialias) {
    // The style matrix as the engine composes it with the shape's: its
    // translation is kept in whole device units.
    const Matrix sm = MatrixConcat(StyleMatrix(s), SceneMatrix(antialias));
    const double device = antialias ? 4.0 : 1.0;
    cairo_matrix_t m;
    // Dividing by device brings both modes to pixels: a style scale of 640 is 160 / 65536 after
    // the plain scene matrix, or 640 / 65536 / 4 when anti-aliased, the same value.
    cairo_matrix_init(&m, sm.a / 65536.0 / device, 0, 0, sm.d / 65536.0 / device, sm.tx / device, sm.ty / device);
    cairo_pattern_t* p = nullptr;
    if (s.paint == Paint::Linear || s.paint == Paint::Radial) {
        p = s.paint == Paint::Linear ? cairo_pattern_create_linear(-16384, 0, 16384, 0)
                                     : cairo_pattern_create_radial(0, 0, 0, 0, 0, 16384);
        for (const auto& [ratio, c] : s.stops) {
            // Ratio 128 lands on 0.5 and 255 just short of 1; padding carries the last colour on
            // from there.
            cairo_pattern_add_color_stop_rgba(p, ratio / 256.0, WordRed(c) / 255.0, WordGreen(c) / 255.0,
                                              WordBlue(c) / 255.0, WordAlpha(c) / 255.0);
        }
        cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
    } else {
        p = cairo_pattern_create_for_surface(bitmap);
        cairo_pattern_set_extend(p, s.paint == Paint::RepeatBitmap ? CAIRO_EXTEND_REPEAT : CAIRO_EXTEND_PAD);
        cairo_pattern_set_filter(p, s.smooth ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST);
    }
    // The engine samples a pixel at its top-left corner and a bitmap pixel
    // at its top-left corner too; Cairo samples both at their centres. A
    // sample exactly on a bitmap pixel's edge takes the pixel right of or
    // below it in the engine, the other one in Cairo: a hair of offset
    // settles those the engine's way.
    cairo_matrix_t corner;
    const double hair = s.smooth ? 0.0 : 1.0 / 256;
    cairo_matrix_init_translate(&corner, 0.5 - hair, 0.5 - hair);
    // The shift is applied after m, in pixel space. Once inverted, Cairo's sample at x + 0.5 reads
    // what m alone gives at x + hair.
    cairo_matrix_multiply(&m, &m, &corner);
    // Cairo wants the matrix from user space to pattern space, the opposite of the one built so
    // far.
    cairo_matrix_invert(&m);
    // This half is in bitmap pixels, so it has to be added after the inversion. It places bilinear
    // samples relative to the bitmap pixels' corners instead of their centres.
    if (s.smooth) {
        cairo_matrix_t centre;
        cairo_matrix_init_translate(&centre, 0.5, 0.5);
        cairo_matrix_multiply(&m, &m, &centre);
    }
    cairo_pattern_set_matrix(p, &m);
    return p;
}

}  // namespace

uint32_t TestBitmapPixel(int x, int y) {
    // Steps of 32 starting at 16 give 16 to 240 over eight pixels, so neither channel spills into
    // its neighbour.
    return 0xFF000000u | static_cast<uint32_t>(x * 32 + 16) << 16 | static_cast<uint32_t>(y * 32 + 16) << 8 | 128u;
}

void PaintWithEngine(const Scene& scene, CBitBuffer& buffer) {
    // Screen() is shared state, so it is reset and given its depth before the buffer is created.
    Screen().Reset();
    Screen().depth = 32;
    buffer.Create(scene.width, scene.height);
    NativeBitmap* bitmap = buffer.Bitmap();
    if (!bitmap) return;
    for (int y = 0; y < bitmap->Height(); ++y) std::memset(bitmap->Row(y), 0xFF, static_cast<size_t>(bitmap->RowBytes()));

    // Declared before the timeline, so the bytes outlive it.
    const gen::Movie movie = BuildMovie(scene);
    Timeline timeline;
    timeline.AddData(movie.bytes.data(), movie.bytes.size());
    timeline.SeekFrame(0, false);

    Rasterizer r;
    r.Attach(buffer, Rect{0, scene.width, 0, scene.height}, scene.antialias);
    EdgePools pools;
    std::vector<EdgeTarget> targets(scene.shapes.size());
    const Matrix m = SceneMatrix(scene.antialias);
    ShapeEdgeBuilder builder;
    for (size_t i = 0; i < scene.shapes.size(); ++i) {
        const SceneShape& s = scene.shapes[i];
        targets[i] = pools.Target(scene.antialias, &r);
        if (s.glyph) {
            const gen::Bytes records = BuildRecords(s, true, scene.antialias).Records(true);
            builder.BuildGlyph(targets[i], records.data(), 0, records.size(), m, s.colour, nullptr);
        } else if (Character* c = timeline.FindCharacter(static_cast<uint16_t>(10 + i))) {
            builder.BuildShape(targets[i], &timeline, *c, m, CxIdentity(), nullptr, s.clipLayer);
        }
    }
    r.BeginPaint();
    FillColor* clip = nullptr;
    for (size_t i = 0; i < scene.shapes.size(); ++i) {
        // A clip layer is added unclipped and then replaces the clip for the shapes after it. In
        // "clip_fill" green and the mask get null and red gets the mask's fills.
        r.AddEdges(targets[i].edges, targets[i].fills, scene.shapes[i].clipLayer ? nullptr : clip);
        if (scene.shapes[i].clipLayer) clip = targets[i].fills;
    }
    r.Paint();
    // Edges and fills are used by Paint, so the targets are released only after it.
    for (EdgeTarget& t : targets) t.Release();
}

bool WriteBufferPng(const CBitBuffer& buffer, const std::string& path) {
    const NativeBitmap* b = buffer.Bitmap();
    if (!b || b->Format() != kFormat32Bit) return false;
    // The surface borrows the buffer's memory without copying, so it must be destroyed while the
    // buffer still exists. The const_cast serves Cairo's signature; the pixels are only read.
    cairo_surface_t* s = cairo_image_surface_create_for_data(const_cast<uint8_t*>(b->Row(0)), CAIRO_FORMAT_ARGB32,
                                                             b->Width(), b->Height(), b->RowBytes());
    const bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    return ok;
}

bool PaintWithCairo(const Scene& scene, const std::string& path) {
    // Rounds the width up to a multiple of 4: 96 stays 96, 97 would become 100.
    const int width = (scene.width + 3) & ~3;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, scene.height);
    cairo_surface_t* bitmap = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
    {
        // Cairo requires a flush before its pixels are touched directly and mark_dirty afterwards.
        cairo_surface_flush(bitmap);
        uint8_t* data = cairo_image_surface_get_data(bitmap);
        const int stride = cairo_image_surface_get_stride(bitmap);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                const uint32_t p = TestBitmapPixel(x, y);
                // ARGB32 is a native-endian word with premultiplied colour; alpha is 255 here, so
                // the value can be stored as it is.
                std::memcpy(data + y * stride + 4 * x, &p, 4);
            }
        }
        cairo_surface_mark_dirty(bitmap);
    }
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_antialias(cr, scene.antialias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
    bool clipped = false;
    for (const SceneShape& s : scene.shapes) {
        if (s.clipLayer) {
            CairoPath(cr, s.path, 0);
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
            // cairo_clip intersects with the clip in force, so the old one is dropped first to
            // replace it as the engine does. Resetting leaves the current path alone.
            if (clipped) cairo_reset_clip(cr);
            cairo_clip(cr);
            clipped = true;
            continue;
        }
        if (s.paint != Paint::None) {
            CairoPath(cr, s.path, 0);
            cairo_set_fill_rule(cr, s.glyph ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
            if (s.paint == Paint::Solid) {
                SetColour(cr, s.colour);
            } else {
                cairo_pattern_t* p = FillPattern(s, bitmap, scene.antialias);
                cairo_set_source(cr, p);
                // The context holds its own reference to the pattern, so ours can go at once.
                cairo_pattern_destroy(p);
            }
            // Filling consumes the path, which is why the stroke below builds it again.
            cairo_fill(cr);
        }
        if (s.lineWidth > 0) {
            const double w = EngineWidth(s, scene.antialias);
            // Plain strokes of 1 to 3 pixels get flat ends and wider ones round. Anti-aliased
            // widths are at least 1, so w * 4 is at least 4 and those are round throughout.
            const bool round = scene.antialias ? w * 4 > 3 : w > 3;
            // Thin strokes of odd width cover the pixels right of and below
            // their path.
            const double offset = !round && static_cast<int>(w) % 2 == 1 ? 0.5 : 0.0;
            CairoPath(cr, s.path, offset);
            cairo_set_line_width(cr, w);
            cairo_set_line_cap(cr, round ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
            cairo_set_line_join(cr, round ? CAIRO_LINE_JOIN_ROUND : CAIRO_LINE_JOIN_BEVEL);
            SetColour(cr, s.lineColour);
            cairo_stroke(cr);
        }
    }
    cairo_destroy(cr);
    const bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(bitmap);
    cairo_surface_destroy(surface);
    return ok;
}

double OutlineAllowance(const Scene& scene) {
    double total = 0;
    for (const SceneShape& s : scene.shapes) {
        double length = 0;
        PathLength(s.path, length);
        if (s.paint != Paint::None || s.clipLayer) total += length;
        if (s.lineWidth > 0) {
            const double w = EngineWidth(s, scene.antialias);
            // A stroke has an outline on both sides, and 4 * w leaves room for its ends. A closed
            // 64 by 40 box stroked at 12 gives 2 * 208 + 48 = 464, doubled below to 928.
            total += 2 * length + 4 * w;
        }
    }
    return 2 * total;
}

long CompareAE(const std::string& a, const std::string& b) {
    const ProcessResult r = RunProcess({"compare", "-metric", "AE", "-fuzz", "3%", a, b, "null:"});
    // compare exits with 0 for similar pictures and 1 for different ones; both come with a count,
    // while higher codes are errors.
    if (r.exitCode < 0 || r.exitCode > 1) return -1;
    char* end = nullptr;
    // The metric is printed on standard error, and large counts may be in exponent form, which
    // strtod reads. If no number was consumed, the comparison counts as failed.
    const double v = std::strtod(r.err.c_str(), &end);
    if (end == r.err.c_str()) return -1;
    return static_cast<long>(v);
}

}  // namespace swftest
