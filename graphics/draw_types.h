// The vocabulary of the drawing layer: colours, pens, brushes, raster
// operations and the flags of the text and mapping calls. The values are
// the ones the model code passes around (some are kept in design files, such
// as colours and hatch styles), so they follow the classic drawing
// interface's numbering.
#pragma once

#include <cstdint>

// A colour as 0x00BBGGRR.
using COLORREF = uint32_t;

constexpr COLORREF RGB(int r, int g, int b) {
    return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int GetRValue(COLORREF c) { return static_cast<int>(c & 0xFF); }
constexpr int GetGValue(COLORREF c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int GetBValue(COLORREF c) { return static_cast<int>((c >> 16) & 0xFF); }

// The answer of a pixel read that found no pixel.
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// Pen styles. Styled pens are drawn one device pixel wide; wider pens are
// always solid.
enum : int {
    PS_SOLID = 0,
    PS_DASH = 1,        // 18 on, 6 off
    PS_DOT = 2,         // 3 on, 3 off
    PS_DASHDOT = 3,     // 9 on, 6 off, 3 on, 6 off
    PS_DASHDOTDOT = 4,  // 9 on, 3 off, 3 on, 3 off, 3 on, 3 off
    PS_NULL = 5,
};

// The six hatch patterns (8 x 8 pixels, aligned to the device origin).
enum : int {
    HS_HORIZONTAL = 0,
    HS_VERTICAL = 1,
    HS_FDIAGONAL = 2,  // top left to bottom right
    HS_BDIAGONAL = 3,  // bottom left to top right
    HS_CROSS = 4,
    HS_DIAGCROSS = 5,
};

// Background modes: whether the gaps of styled pens and hatches and the
// cells of text are filled with the background colour.
enum : int { TRANSPARENT = 1, OPAQUE = 2 };

// Pixel operations of pens and fills: the 16 ways of combining the pen
// colour P with the pixel D, numbered 1 to 16.
enum : int {
    R2_BLACK = 1,
    R2_NOTMERGEPEN = 2,
    R2_MASKNOTPEN = 3,
    R2_NOTCOPYPEN = 4,
    R2_MASKPENNOT = 5,
    R2_NOT = 6,
    R2_XORPEN = 7,
    R2_NOTMASKPEN = 8,
    R2_MASKPEN = 9,
    R2_NOTXORPEN = 10,
    R2_NOP = 11,
    R2_MERGENOTPEN = 12,
    R2_COPYPEN = 13,
    R2_MERGEPENNOT = 14,
    R2_MERGEPEN = 15,
    R2_WHITE = 16,
};

// Raster operations of block copies: bits 16-23 are the truth table over
// pattern (brush) P, source S and destination D, indexed by P*4 + S*2 + D.
enum : uint32_t {
    SRCCOPY = 0x00CC0020,
    SRCPAINT = 0x00EE0086,
    SRCAND = 0x008800C6,
    SRCINVERT = 0x00660046,
    SRCERASE = 0x00440328,
    NOTSRCCOPY = 0x00330008,
    NOTSRCERASE = 0x001100A6,
    MERGEPAINT = 0x00BB0226,
    PATCOPY = 0x00F00021,
    PATINVERT = 0x005A0049,
    DSTINVERT = 0x00550009,
    BLACKNESS = 0x00000042,
    WHITENESS = 0x00FF0062,
};

// Polygon fill rules.
enum : int { ALTERNATE = 1, WINDING = 2 };

// Mapping modes.
enum : int {
    MM_TEXT = 1,
    MM_LOMETRIC = 2,
    MM_HIMETRIC = 3,
    MM_LOENGLISH = 4,
    MM_HIENGLISH = 5,
    MM_TWIPS = 6,
    MM_ISOTROPIC = 7,
    MM_ANISOTROPIC = 8,
};

// Text alignment: horizontal (0, 2, 6) or-ed with vertical (0, 8, 24).
enum : uint32_t {
    TA_LEFT = 0,
    TA_RIGHT = 2,
    TA_CENTER = 6,
    TA_TOP = 0,
    TA_BOTTOM = 8,
    TA_BASELINE = 24,
};

// Options of ExtTextOut.
enum : uint32_t { ETO_OPAQUE = 0x2, ETO_CLIPPED = 0x4 };

// Formats of DrawText.
enum : uint32_t {
    DT_LEFT = 0x0,
    DT_CENTER = 0x1,
    DT_RIGHT = 0x2,
    DT_WORDBREAK = 0x10,
    DT_SINGLELINE = 0x20,
    DT_NOCLIP = 0x100,
    DT_CALCRECT = 0x400,
    DT_NOPREFIX = 0x800,
    DT_EDITCONTROL = 0x2000,
};

// Device capabilities asked with CDC::GetDeviceCaps.
enum : int {
    HORZRES = 8,
    VERTRES = 10,
    BITSPIXEL = 12,
    PLANES = 14,
    RASTERCAPS = 38,
    LOGPIXELSX = 88,
    LOGPIXELSY = 90,
};
constexpr int RC_PALETTE = 0x100;

// The resolution of every device of this program.
constexpr int kDotsPerInch = 96;

// A pen: style, width in logical units (0 = one device pixel whatever the
// mapping) and colour.
struct CPen {
    int style = PS_SOLID;
    int width = 1;
    COLORREF colour = kBlack;
    constexpr CPen() = default;
    constexpr CPen(int s, int w, COLORREF c) : style(s), width(w), colour(c) {}
    constexpr bool operator==(const CPen&) const = default;
};

// A brush: solid, hatched, or hollow (fills nothing).
struct CBrush {
    enum Kind : uint8_t { Solid, Hatched, Hollow };
    Kind kind = Solid;
    int hatch = HS_HORIZONTAL;
    COLORREF colour = kWhite;

    static constexpr CBrush MakeSolid(COLORREF c) { return CBrush{Solid, HS_HORIZONTAL, c}; }
    static constexpr CBrush MakeHatch(int style, COLORREF c) { return CBrush{Hatched, style, c}; }
    static constexpr CBrush MakeHollow() { return CBrush{Hollow, HS_HORIZONTAL, kBlack}; }
    constexpr bool operator==(const CBrush&) const = default;
};

// Whether the hatch pattern has its foreground at device pixel (x, y).
constexpr bool HatchPixel(int style, int x, int y) {
    const int mx = x & 7, my = y & 7;
    switch (style) {
    case HS_HORIZONTAL: return my == 0;
    case HS_VERTICAL: return mx == 0;
    case HS_FDIAGONAL: return ((mx - my) & 7) == 0;
    case HS_BDIAGONAL: return ((mx + my) & 7) == 7;
    case HS_CROSS: return mx == 0 || my == 0;
    case HS_DIAGCROSS: return ((mx - my) & 7) == 0 || ((mx + my) & 7) == 7;
    default: return false;
    }
}
