// The device context: the drawing state and drawing operations on one
// bitmap, after the classic drawing interface.
//
// Coordinates are logical units, mapped to device pixels by the mapping
// mode (window and viewport origins and extents, an affine map). Pens one
// device pixel wide are drawn exactly with integer arithmetic and never
// anti-aliased; wider pens, ellipses and polygons are rasterised by Cairo
// without anti-aliasing into a coverage mask. Pixels are then combined with
// the pen or brush by the context's pixel operation (R2_*), and block copies
// by their raster operation, in plain pixel loops. Text is laid out by Pango
// and is the only anti-aliased drawing.
//
// A context draws nothing while it has no bitmap selected.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "graphics/bitmap.h"
#include "graphics/font.h"
#include "graphics/draw_types.h"
#include "platform/geometry.h"

class CDC {
public:
    CDC() = default;
    explicit CDC(CBitmap* target) : bitmap_(target) {}
    virtual ~CDC() = default;
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    // --- Target ---
    // Selects the bitmap drawn on (not owned); answers the previous one.
    CBitmap* SelectBitmap(CBitmap* bitmap);
    CBitmap* GetBitmap() const { return bitmap_; }
    // The printing flag of the device (a printer's context answers true).
    bool IsPrinting() const { return printing_; }
    void SetPrinting(bool on) { printing_ = on; }
    int GetDeviceCaps(int index) const;
    // The device's resolution in dots per inch (96 unless set; a printer's
    // page image has its own). The fixed mapping modes follow it.
    int GetDotsPerInch() const { return dotsPerInch_; }
    void SetDotsPerInch(int dpi) { dotsPerInch_ = dpi > 0 ? dpi : kDotsPerInch; }
    // The device's size in pixels as HORZRES and VERTRES answer it (a
    // printer's paper); (0, 0): the selected bitmap's size.
    void SetDeviceSize(CSize size) { deviceSize_ = size; }

    // --- Attributes ---
    COLORREF SetBkColor(COLORREF c);
    COLORREF GetBkColor() const { return bkColour_; }
    int SetBkMode(int mode);
    int GetBkMode() const { return bkMode_; }
    COLORREF SetTextColor(COLORREF c);
    COLORREF GetTextColor() const { return textColour_; }
    int SetROP2(int mode);
    int GetROP2() const { return rop2_; }
    int SetPolyFillMode(int mode);
    int GetPolyFillMode() const { return polyFillMode_; }
    uint32_t SetTextAlign(uint32_t align);
    uint32_t GetTextAlign() const { return textAlign_; }
    int SetTextCharacterExtra(int extra);
    int GetTextCharacterExtra() const { return charExtra_; }

    // Pens and brushes are values; selecting answers the previous one.
    CPen SelectPen(const CPen& pen);
    const CPen& GetPen() const { return pen_; }
    CBrush SelectBrush(const CBrush& brush);
    const CBrush& GetBrush() const { return brush_; }
    // Fonts are selected by reference (not owned); null means the default
    // font. Answers the previous one.
    const CFont* SelectFont(const CFont* font);
    const CFont* GetFont() const { return font_; }

    // --- Mapping ---
    int SetMapMode(int mode);
    int GetMapMode() const { return mapMode_; }
    CPoint SetWindowOrg(int x, int y);
    CPoint GetWindowOrg() const { return windowOrg_; }
    CPoint SetViewportOrg(int x, int y);
    CPoint OffsetViewportOrg(int dx, int dy);
    CPoint GetViewportOrg() const { return viewportOrg_; }
    // Extents count only in the isotropic and anisotropic modes; the
    // isotropic mode shrinks the viewport extent so that both axes keep the
    // same scale.
    CSize SetWindowExt(int cx, int cy);
    CSize GetWindowExt() const { return windowExt_; }
    CSize SetViewportExt(int cx, int cy);
    CSize GetViewportExt() const { return viewportExt_; }
    CPoint LPtoDP(CPoint p) const;
    CPoint DPtoLP(CPoint p) const;
    // Rectangles keep right and bottom exclusive and come out normalised.
    CRect LPtoDP(const CRect& r) const;
    CRect DPtoLP(const CRect& r) const;
    // Device pixels per logical unit.
    double ScaleX() const;
    double ScaleY() const;

    // --- Clipping ---
    // The visible part of the surface in logical units.
    CRect GetClipBox() const;
    bool PtVisible(int x, int y) const;
    // Narrows the clip to a logical rectangle.
    void IntersectClipRect(const CRect& r);
    // Sets the clip to a device rectangle, or removes it with null.
    void SelectClipRect(const CRect* deviceRect);

    // --- Pixels and lines ---
    COLORREF GetPixel(int x, int y) const;
    COLORREF SetPixel(int x, int y, COLORREF colour);
    CPoint MoveTo(int x, int y);
    CPoint GetCurrentPosition() const { return position_; }
    // Draws from the current position to the point, the point itself left
    // out, and moves there.
    bool LineTo(int x, int y);

    // --- Areas ---
    // Fills with the brush, ignoring the pixel operation (right and bottom
    // edges left out).
    void FillRect(const CRect& r, const CBrush& brush);
    void FillSolidRect(const CRect& r, COLORREF colour) { FillRect(r, CBrush::MakeSolid(colour)); }
    // A border one logical unit wide inside the rectangle, with the brush.
    void FrameRect(const CRect& r, const CBrush& brush);
    // The ellipse inscribed in the rectangle: filled with the selected brush,
    // outlined with the selected pen.
    bool Ellipse(const CRect& r);
    // The closed polygon: filled with the selected brush by the fill rule,
    // outlined with the selected pen.
    bool Polygon(const CPoint* points, int count);

    // --- Block copies ---
    // Copies the source area (source logical units) onto the destination
    // area (this context's logical units) with the raster operation; the
    // copy is stretched by nearest pixel when the device sizes differ. A
    // monochrome source gives this context's text colour for black and
    // background colour for white; a colour source copied to a monochrome
    // bitmap gives white where it has the source's background colour and
    // black elsewhere. Source pixels outside the source bitmap leave the
    // destination as it is. Operations without a source take src = null.
    bool BitBlt(int x, int y, int width, int height, const CDC* src, int sx, int sy, uint32_t rop);
    bool StretchBlt(int x, int y, int width, int height, const CDC* src, int sx, int sy, int sw, int sh, uint32_t rop);
    // Fills the area with the selected brush by the raster operation.
    bool PatBlt(int x, int y, int width, int height, uint32_t rop);

    // --- Text ---
    // Extent of a single line in logical units.
    CSize GetTextExtent(std::string_view text) const;
    CTextMetrics GetTextMetrics() const;
    // The overhangs of the first and last characters: the left bearing of
    // the first (its "A" width) and the right bearing of the last (its "C"
    // width), in logical units. False for an empty text.
    bool GetOuterBearings(std::string_view text, int* firstA, int* lastC) const;
    // One line at (x, y) by the text alignment; ETO_OPAQUE first fills the
    // rectangle with the background colour, ETO_CLIPPED clips to it. The
    // text's cell is filled with the background colour in the opaque
    // background mode.
    bool ExtTextOut(int x, int y, uint32_t options, const CRect* rect, std::string_view text);
    bool TextOut(int x, int y, std::string_view text) { return ExtTextOut(x, y, 0, nullptr, text); }
    // Text formatted into the rectangle (DT_* formats; with DT_WORDBREAK
    // lines break at words, and within words that do not fit). Answers the
    // height of the text; with DT_CALCRECT only measures and sets the
    // rectangle's bottom (and right, for a single line).
    int DrawText(std::string_view text, CRect& rect, uint32_t format);

protected:
    // Device-space helpers.
    CRect DeviceClip() const;
    int PenDeviceWidth(const CPen& pen) const;
    void PlotCosmeticLine(CPoint a, CPoint b, const CPen& pen, bool includeLast);
    void ApplyPen(int x, int y, uint32_t pixel);
    void ApplyBrushPixel(uint32_t* row, int x, int y, const CBrush& brush, bool useRop);
    double DeviceScaleForText() const;

private:
    void FixIsotropic();

    CBitmap* bitmap_ = nullptr;
    bool printing_ = false;
    int dotsPerInch_ = kDotsPerInch;
    CSize deviceSize_{0, 0};

    COLORREF bkColour_ = kWhite;
    int bkMode_ = OPAQUE;
    COLORREF textColour_ = kBlack;
    int rop2_ = R2_COPYPEN;
    int polyFillMode_ = ALTERNATE;
    uint32_t textAlign_ = TA_LEFT | TA_TOP;
    int charExtra_ = 0;
    CPen pen_{};
    CBrush brush_ = CBrush::MakeSolid(kWhite);
    const CFont* font_ = nullptr;

    int mapMode_ = MM_TEXT;
    CPoint windowOrg_;
    CPoint viewportOrg_;
    CSize windowExt_{1, 1};
    CSize viewportExt_{1, 1};

    std::optional<CRect> clip_;  // device pixels
    CPoint position_;
};
