/*
 * Pictures pass from the drawing layer's 32-bit bitmaps to wx images, and from there to windows.
 * PaintThroughBitmap() draws off screen and uses the same conversion to show the result, while
 * picture files are found through one replaceable path lookup.
 */
#include "ui/wx/wx_bitmaps.h"

#include <wx/bitmap.h>
#include <wx/dcclient.h>

#include <algorithm>
#include <filesystem>

namespace {

UiResourceResolver& Resolver() {
    static UiResourceResolver resolver;
    return resolver;
}

}  // namespace

wxImage ToWxImage(const CBitmap& bitmap) { return ToWxImage(bitmap, CRect(0, 0, bitmap.Width(), bitmap.Height())); }

wxImage ToWxImage(const CBitmap& bitmap, const CRect& part) {
    // A part from (-10, 40) to (30, 80) of a 100 by 50 bitmap is cut to (0, 40) to (30, 50), a 30
    // by 10 image. If nothing remains, the image returned is invalid, so callers test IsOk().
    const int left = std::max(0, part.left), top = std::max(0, part.top);
    const int right = std::min(bitmap.Width(), part.right), bottom = std::min(bitmap.Height(), part.bottom);
    if (bitmap.IsNull() || right <= left || bottom <= top) return wxImage();
    // The false skips clearing the memory, since the loops write every byte.
    wxImage image(right - left, bottom - top, false);
    unsigned char* out = image.GetData();
    for (int y = top; y < bottom; ++y) {
        // Red is in bits 16 to 23, green in 8 to 15 and blue in 0 to 7; the top byte is dropped.
        const uint32_t* row = bitmap.Row(y);
        for (int x = left; x < right; ++x) {
            *out++ = static_cast<unsigned char>((row[x] >> 16) & 0xFF);
            *out++ = static_cast<unsigned char>((row[x] >> 8) & 0xFF);
            *out++ = static_cast<unsigned char>(row[x] & 0xFF);
        }
    }
    return image;
}

void PaintThroughBitmap(wxWindow* window, const std::function<void(CDC& dc, int width, int height)>& draw) {
    // Made before the size test, because wx wants a wxPaintDC in a paint handler even when nothing
    // is drawn.
    wxPaintDC paint(window);
    const wxSize size = window->GetClientSize();
    CBitmap bitmap;
    if (size.x <= 0 || size.y <= 0 || !bitmap.Create(size.x, size.y)) return;
    {
        // The inner block ends the CDC before the bitmap's pixels are read.
        CDC dc(&bitmap);
        draw(dc, size.x, size.y);
    }
    paint.DrawBitmap(wxBitmap(ToWxImage(bitmap)), 0, 0, false);
}

void SetUiResourceResolver(UiResourceResolver resolver) { Resolver() = std::move(resolver); }

std::string UiResourcePath(const std::string& relative) {
    if (Resolver()) return Resolver()(relative);
    return (std::filesystem::path("resources") / relative).string();
}

CBitmap LoadUiPicture(int id) {
    if (id <= 0) return CBitmap();
    return CBitmap::ReadPng(UiResourcePath("ui/bitmaps/" + std::to_string(id) + ".png"));
}
