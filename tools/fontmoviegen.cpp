// Writes the player's built-in font movie: Liberation Serif, Sans and Mono
// in four styles each as DefineFont2 records of the Windows-1252 codes 32 to
// 255 in the 1024-unit square, in a one-frame movie 6000 x 10000 twips at 12
// fps on white. The movie goes out as a C++ source holding its zlib stream
// (level 9) and its size; a second path, when given, takes the movie itself.
//
//   fontmoviegen FONT_DIR OUT.cpp [OUT.swf]
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "platform/tool_output.h"
#include "support/swf/swf_writer.h"

namespace {

using swf::gen::Bytes;
using swf::gen::ShapeBuilder;

// Unicode of the Windows-1252 codes 128 to 159 (0: none).
constexpr uint16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Windows-1252 matches Unicode outside 128 to 159, so only that range goes through the table: code
// 146 reads kHigh[18], 0x2019. A result of 0 tells Font that the code has no character.
uint32_t Unicode(int code) { return code >= 128 && code < 160 ? kHigh[code - 128] : static_cast<uint32_t>(code); }

// An outline walk: font units scaled into the 1024 square, y downward.
struct Walk {
    ShapeBuilder* shape = nullptr;
    double scale = 1;
    // Set by the first contour of a glyph and kept for the later ones, so the fill is selected
    // once per shape.
    bool open = false;
    int32_t X(const FT_Vector* v) const { return static_cast<int32_t>(std::lround(v->x * scale)); }
    // Font outlines have y upward, hence the negation. Every point is rounded from its absolute
    // position, so rounding errors do not add up along a contour: at scale 0.5, y 1409 gives
    // -704.5 and rounds to -705.
    int32_t Y(const FT_Vector* v) const { return static_cast<int32_t>(std::lround(-v->y * scale)); }
};

// FreeType calls this at the start of each contour and draws the closing line itself through
// LineTo. A nonzero return from any of these callbacks would stop the walk.
int MoveTo(const FT_Vector* to, void* user) {
    auto* w = static_cast<Walk*>(user);
    w->shape->MoveTo(w->X(to), w->Y(to));
    if (!w->open) w->shape->Fill1(1);
    w->open = true;
    return 0;
}

int LineTo(const FT_Vector* to, void* user) {
    auto* w = static_cast<Walk*>(user);
    w->shape->LineTo(w->X(to), w->Y(to));
    return 0;
}

// FreeType supplies the implied on-curve points between successive control points, so each call is
// one complete quadratic segment.
int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
    auto* w = static_cast<Walk*>(user);
    w->shape->CurveTo(w->X(control), w->Y(control), w->X(to), w->Y(to));
    return 0;
}

// Liberation's outlines are quadratic; a cubic segment would be a fault of
// the font file: its chord stands in.
int CubicTo(const FT_Vector*, const FT_Vector*, const FT_Vector* to, void* user) { return LineTo(to, user); }

struct FontSpec {
    uint16_t id;
    const char* name;
    const char* file;
    uint8_t style;  // 1 bold, 2 italic
};

// The ids must stay distinct, since they identify the fonts within the movie. The names are those
// written into the records, not the Liberation families' own.
constexpr FontSpec kFonts[] = {
    {1, "Times New Roman", "LiberationSerif-Regular.ttf", 0}, {3, "Times New Roman", "LiberationSerif-Bold.ttf", 1},
    {5, "Times New Roman", "LiberationSerif-Italic.ttf", 2},  {7, "Times New Roman", "LiberationSerif-BoldItalic.ttf", 3},
    {9, "Arial", "LiberationSans-Regular.ttf", 0},            {11, "Arial", "LiberationSans-Bold.ttf", 1},
    {13, "Arial", "LiberationSans-Italic.ttf", 2},            {15, "Arial", "LiberationSans-BoldItalic.ttf", 3},
    {17, "Courier New", "LiberationMono-Regular.ttf", 0},     {19, "Courier New", "LiberationMono-Bold.ttf", 1},
    {21, "Courier New", "LiberationMono-Italic.ttf", 2},      {23, "Courier New", "LiberationMono-BoldItalic.ttf", 3},
};

// Fails only when the face cannot be opened; body is then left untouched. A glyph that is missing
// or does not load becomes a blank entry instead.
bool Font(FT_Library library, const std::string& dir, const FontSpec& spec, Bytes& body) {
    FT_Face face = nullptr;
    const std::string path = dir + "/" + spec.file;
    if (FT_New_Face(library, path.c_str(), 0, &face) != 0) {
        std::fprintf(stderr, "fontmoviegen: cannot open %s\n", path.c_str());
        return false;
    }
    // A face of 2048 units per em gets scale 0.5.
    const double scale = 1024.0 / face->units_per_EM;
    auto units = [&](double v) { return static_cast<int32_t>(std::lround(v * scale)); };
    // Glyphs, codes, advances and bounds run in parallel: entry i belongs to code 32 + i, so 'A'
    // (65) is entry 33.
    std::vector<ShapeBuilder> glyphs;
    std::vector<uint16_t> codes;
    swf::gen::FontLayout layout;
    layout.ascent = static_cast<uint16_t>(units(face->ascender));
    // FreeType gives the descender as a negative number below the baseline; the record takes it as
    // a positive depth.
    layout.descent = static_cast<uint16_t>(units(-face->descender));
    // Adding the negative descender subtracts its depth: height 2300, ascender 1800 and descender
    // -440 leave 60 units, 30 at scale 0.5.
    layout.leading = static_cast<int16_t>(units(face->height - face->ascender + face->descender));
    // Zeroing the structure also clears its shift and delta, so the callbacks receive unaltered
    // coordinates.
    FT_Outline_Funcs funcs{};
    funcs.move_to = MoveTo;
    funcs.line_to = LineTo;
    funcs.conic_to = ConicTo;
    funcs.cubic_to = CubicTo;
    for (int code = 32; code < 256; ++code) {
        ShapeBuilder shape;
        int16_t advance = 0;
        swf::Rect bounds{0, 0, 0, 0};
        const uint32_t u = Unicode(code);
        const FT_UInt index = u ? FT_Get_Char_Index(face, u) : 0;
        // Index 0 is the font's missing-glyph box and is kept out. Loading without scaling gives
        // outline and advance in font units, so no character size has to be set first.
        if (index != 0 && FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) == 0 &&
            face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
            Walk walk{&shape, scale, false};
            FT_Outline_Decompose(&face->glyph->outline, &funcs, &walk);
            advance = static_cast<int16_t>(units(face->glyph->advance.x));
            FT_BBox box;
            FT_Outline_Get_CBox(&face->glyph->outline, &box);
            // Flipping y swaps the extremes: yMin -20 and yMax 1400 at scale 0.5 give -700 to 10.
            // The control box also covers off-curve points, so it can exceed the drawn shape.
            bounds = swf::Rect{units(box.xMin), units(box.xMax), units(-box.yMax), units(-box.yMin)};
        }
        glyphs.push_back(std::move(shape));
        // The record keeps the Windows-1252 code, so the euro sign is stored as 128 and not as
        // 0x20AC.
        codes.push_back(static_cast<uint16_t>(code));
        layout.advances.push_back(advance);
        layout.bounds.push_back(bounds);
    }
    // The glyph slot belongs to the face, so everything needed from it has to be taken before this
    // call.
    FT_Done_Face(face);
    // Layout and ANSI codes, bold and italic.
    body = swf::gen::DefineFont2Body(spec.id, spec.name, static_cast<uint8_t>(0x10 | spec.style), glyphs, codes,
                                     layout);
    return true;
}

}  // namespace

int Run(int argc, char** argv) {
    constexpr const char* kUsage = "usage: fontmoviegen FONT_DIR OUT.cpp [OUT.swf]\n";
    if (AnswerHelp(argc, argv, kUsage)) return 0;
    if (argc < 3) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return 1;
    // The rate is 8.8 fixed point: 0x0C00 is 12.0.
    swf::gen::MovieWriter movie(swf::Rect{0, 6000, 0, 10000}, 0x0C00, 4);
    movie.Tag(swf::gen::kSetBackgroundColor, swf::gen::SetBackgroundColorBody(swf::ColorWord(255, 255, 255)));
    for (const FontSpec& spec : kFonts) {
        Bytes body;
        if (!Font(library, argv[1], spec, body)) return 1;
        movie.Tag(swf::gen::kDefineFont2, body);
    }
    FT_Done_FreeType(library);
    movie.ShowFrame();
    const Bytes bytes = movie.Finish().bytes;
    // On input to compress2 size is the buffer's capacity, on return the length written; the
    // resize below drops the unused tail.
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    Bytes stream(size);
    if (compress2(stream.data(), &size, bytes.data(), static_cast<uLong>(bytes.size()), 9) != Z_OK) return 1;
    stream.resize(size);
    std::ostringstream out;
    // A namespace-level const has internal linkage in C++, so without extern other sources could
    // not link to these. The first size is that of the inflated movie, the second that of the
    // stream.
    out << "// Written by fontmoviegen: the built-in font movie as a zlib stream.\n"
           "#include <cstddef>\n\nnamespace swf {\n\nextern const size_t kFontMovieSize = "
        << bytes.size() << ";\nextern const size_t kFontMovieStreamSize = " << stream.size()
        << ";\nextern const unsigned char kFontMovieStream[] = {";
    // The cast makes each byte print as a number rather than a character.
    for (size_t i = 0; i < stream.size(); ++i) out << (i % 24 == 0 ? "\n" : "") << int(stream[i]) << ",";
    out << "\n};\n\n}  // namespace swf\n";
    std::string error;
    // The source is written first: if it fails the movie is not attempted, and if the movie fails
    // the new source stays in place.
    if (!WriteFileReplacing(argv[2], out.str(), error) || (argc > 3 && !WriteFileReplacing(argv[3], bytes, error))) {
        std::fprintf(stderr, "fontmoviegen: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

int main(int argc, char** argv) {
    PrepareToolOutput();
    return RunTool("fontmoviegen", 1, 1, [&] { return Run(argc, argv); });
}
