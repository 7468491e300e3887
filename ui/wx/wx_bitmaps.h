// The drawing layer's bitmaps on wx windows: the one conversion of a
// CBitmap to a wxImage, painting a window through a CDC into a bitmap that
// is then copied to the window, and the pictures of the controls
// (resources/ui/bitmaps/ID.png).
#pragma once

#include <wx/image.h>
#include <wx/window.h>

#include <functional>
#include <string>

#include "graphics/bitmap.h"
#include "graphics/dc.h"
#include "platform/geometry.h"

// The bitmap's pixels as an image without alpha; with `part`, only that
// rectangle of it (clipped to the bitmap).
wxImage ToWxImage(const CBitmap& bitmap);
wxImage ToWxImage(const CBitmap& bitmap, const CRect& part);

// Paints the whole client area of `window` from a paint handler: `draw`
// draws into a bitmap of the client size through a CDC, and the bitmap is
// copied to the window.
void PaintThroughBitmap(wxWindow* window, const std::function<void(CDC& dc, int width, int height)>& draw);

// Where the controls find their resource files: the desktop installs its
// resource lookup at start (a relative path in, a full path out). Without
// one, paths are taken relative to the working folder's "resources".
using UiResourceResolver = std::function<std::string(const std::string& relative)>;
void SetUiResourceResolver(UiResourceResolver resolver);
std::string UiResourcePath(const std::string& relative);

// The control picture with the resource id (resources/ui/bitmaps/ID.png);
// an empty bitmap when there is none.
CBitmap LoadUiPicture(int id);
