/*
 * Three controls that draw themselves, each through an off-screen bitmap: a captioned tab, a
 * picture button and a plain picture. Each is built in two steps, the object first and its window
 * by Create, which also binds the events. The two buttons share one press scheme: mouse down
 * captures the mouse, a release inside the control sends wxEVT_BUTTON, and losing the capture
 * drops the press.
 */
#include "ui/wx/buttons.h"

#include "graphics/font.h"
#include "graphics/system_colours.h"
#include "ui/button_pictures.h"
#include "ui/wx/control_ids.h"
#include "ui/wx/wx_bitmaps.h"
#include "ui/wx/wx_strings.h"

namespace {


// Copies the picture to (x, y) of the context, clipped to `clip`.
void DrawPicture(CDC& dc, const CBitmap& picture, int x, int y, const CRect& clip) {
    // Copies pixel by pixel and skips those outside the clip, whose right and bottom edges are
    // exclusive. With y = -2 and clip.top = 0 the first two rows are left out.
    if (picture.IsNull()) return;
    for (int py = 0; py < picture.Height(); ++py) {
        const int ty = y + py;
        if (ty < clip.top || ty >= clip.bottom) continue;
        for (int px = 0; px < picture.Width(); ++px) {
            const int tx = x + px;
            if (tx < clip.left || tx >= clip.right) continue;
            dc.SetPixel(tx, ty, picture.GetPixel(px, py));
        }
    }
}

// A command event travels up to the parents, so a dialog can handle the click. The handlers run
// before this returns, which is why callers do it last.
void SendClick(wxWindow* button) {
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->ProcessWindowEvent(click);
}

}  // namespace

// ---- CDlgButton ----

bool CDlgButton::Create(wxWindow* parent, int id, const std::string& caption, const wxRect& rect) {
    if (!wxWindow::Create(parent, WxIdFor(id), rect.GetPosition(), rect.GetSize(), wxBORDER_NONE)) return false;
    SetControlId(this, id);
    SetLabel(wxString::FromUTF8(caption.data(), caption.size()));
    // Keeps wxWidgets from erasing the background before each paint, which would flicker; the
    // drawing must therefore cover the whole rectangle.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
        PaintThroughBitmap(this, [this](CDC& dc, int w, int h) { DrawButton(dc, CRect(0, 0, w, h)); });
    });
    // A second click soon after the first comes as a double click.
    for (const auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_DCLICK})
        Bind(type, [this](wxMouseEvent&) {
            pressed_ = true;
            // Capturing brings the release here even when it happens outside the button. A window
            // must not capture twice, hence the test.
            if (!HasCapture()) CaptureMouse();
        });
    Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& e) {
        if (HasCapture()) ReleaseMouse();
        // Moving off the button before letting go cancels the click.
        const bool click = pressed_ && GetClientRect().Contains(e.GetPosition());
        pressed_ = false;
        if (click) SendClick(this);
    });
    // wxWidgets expects a window that captures the mouse to handle this event and asserts if it
    // does not. No click is sent.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { pressed_ = false; });
    return true;
}

std::string CDlgButton::Caption() const { return ToUtf8(GetLabel()); }

void CDlgButton::SetBitmap(int, const CBitmap& picture) {
    // The button keeps its own clone, and the first argument is ignored.
    picture_ = picture.Clone();
    Refresh();
}

// Draws a tab with rounded top corners from two rectangles and two circles. With r = 4 and a width
// of 100, the body fills everything below the top 4 rows, a strip from 4 to 96 fills those rows,
// and circles 8 across round off both ends.
void CDlgButton::DrawButton(CDC& dc, const CRect& rect) {
    const int r = kCornerRadius;
    const int w = rect.Width(), h = rect.Height();
    // What lies around the tab is the page's face.
    dc.FillSolidRect(rect, SystemColour(kColourButtonFace));
    dc.FillSolidRect(CRect(rect.left, rect.top + r, rect.right, rect.bottom), kFaceColour);
    dc.FillSolidRect(CRect(rect.left + r, rect.top, rect.right - r, rect.top + r), kFaceColour);
    const CBrush face = CBrush::MakeSolid(kFaceColour);
    const CBrush oldBrush = dc.SelectBrush(face);
    // A null pen leaves the circles without an outline, so they merge with the rectangles.
    const CPen oldPen = dc.SelectPen(CPen(PS_NULL, 0, kFaceColour));
    dc.Ellipse(CRect(rect.left, rect.top, rect.left + 2 * r, rect.top + 2 * r));
    dc.Ellipse(CRect(rect.right - 2 * r, rect.top, rect.right, rect.top + 2 * r));
    dc.SelectPen(oldPen);
    dc.SelectBrush(oldBrush);

    CFont font;
    // The letter height follows the button: 20 pixels high gives 13. The lower bound of 1 keeps
    // the height positive on very low buttons.
    const bool made = font.CreateFont(std::max(h - 7, 1), 700, false, false, false, "Tahoma");
    const CFont* oldFont = made ? dc.SelectFont(&font) : dc.GetFont();
    dc.SetTextColor(SystemColour(kColourButtonText));
    dc.SetBkMode(TRANSPARENT);
    dc.TextOut(rect.left + kTextX, rect.top + 3, Caption());
    // The font is local to this function, so the context must be given its former one back before
    // it goes. If creation failed, this reselects the font already in use.
    dc.SelectFont(oldFont);

    if (!picture_.IsNull()) {
        const int x = rect.left + w - kPictureMargin - picture_.Width();
        // The picture sits at the right, centred vertically: 16 high in a button of 20 starts 2
        // pixels down.
        const int y = rect.top + (h - picture_.Height()) / 2;
        DrawPicture(dc, picture_, x, y, rect);
    }
}

// ---- CPanelButton ----

CPanelButton::CPanelButton(int bitmapId, bool checkButton) : checkButton_(checkButton) {
    picture_ = LoadUiPicture(bitmapId);
    if (checkButton_) onPicture_ = LoadUiPicture(bitmapId);
}

bool CPanelButton::Create(wxWindow* parent, int id, const wxRect& rect) {
    if (!wxWindow::Create(parent, WxIdFor(id), rect.GetPosition(), rect.GetSize(), wxBORDER_NONE)) return false;
    SetControlId(this, id);
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
        PaintThroughBitmap(this, [this](CDC& dc, int w, int h) { DrawItem(dc, CRect(0, 0, w, h)); });
    });
    Bind(wxEVT_ENTER_WINDOW, [this](wxMouseEvent&) {
        hover_ = true;
        Refresh();
    });
    Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent&) {
        hover_ = false;
        Refresh();
    });
    for (const auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_DCLICK})
        Bind(type, [this](wxMouseEvent&) {
            if (!IsEnabled()) return;
            on_ = !on_;
            down_ = true;
            if (!HasCapture()) CaptureMouse();
            Refresh();
        });
    Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& e) {
        if (HasCapture()) ReleaseMouse();
        const bool click = down_ && GetClientRect().Contains(e.GetPosition());
        down_ = false;
        Refresh();
        if (click) SendClick(this);
    });
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {
        down_ = false;
        Refresh();
    });
    return true;
}

// An empty text leaves the present tool tip as it is, whatever `activate` says, so removing a tip
// takes some text as well.
void CPanelButton::SetTooltipText(const std::string& text, bool activate) {
    if (text.empty()) return;
    if (activate) SetToolTip(wxString::FromUTF8(text.data(), text.size()));
    else UnsetToolTip();
}

void CPanelButton::SetCheck(bool on) {
    on_ = on;
    Refresh();
}

bool CPanelButton::Enable(bool enable) {
    const bool changed = wxWindow::Enable(enable);
    // The drawing depends on the enabled state, so it is made again.
    Refresh();
    return changed;
}

// Paints from back to front: face, edge, picture. A pressed button gets the sunken edge even under
// the pointer; the raised one is for an enabled button being hovered over.
void CPanelButton::DrawItem(CDC& dc, const CRect& rect) {
    const COLORREF face = SystemColour(kColourButtonFace);
    dc.FillSolidRect(rect, face);
    const bool pressed = IsPressed();
    if (pressed) DrawEdge(dc, rect, kEdgeSunken, kSideAll | kSideMiddle);
    else if (hover_ && IsEnabled()) DrawEdge(dc, rect, kEdgeRaised, kSideAll | kSideMiddle);
    const CBitmap& source = (checkButton_ && on_ && !onPicture_.IsNull()) ? onPicture_ : picture_;
    if (source.IsNull()) return;
    // The steps below change pixels in place, so they work on a clone; otherwise a button once
    // disabled would stay dithered after being enabled again.
    CBitmap shown = source.Clone();
    ReplaceTransparentColour(shown, face);
    if (!IsEnabled()) DitherPicture(shown, face);
    // Pressed pictures move by the border size, down and right.
    const int shift = pressed ? 1 : 0;
    // A picture 16 wide in a button 24 wide starts at 4, or at 5 while pressed.
    const int x = rect.left + (rect.Width() - shown.Width()) / 2 + shift;
    const int y = rect.top + (rect.Height() - shown.Height()) / 2 + shift;
    DrawPicture(dc, shown, x, y, rect);
}

// ---- CStaticBitmap ----

bool CStaticBitmap::Create(wxWindow* parent, int id, const wxRect& rect) {
    if (!wxWindow::Create(parent, WxIdFor(id), rect.GetPosition(), rect.GetSize(), wxBORDER_NONE)) return false;
    SetControlId(this, id);
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
        PaintThroughBitmap(this, [this](CDC& dc, int w, int h) {
            const COLORREF face = SystemColour(kColourButtonFace);
            dc.FillSolidRect(CRect(0, 0, w, h), face);
            if (picture_.IsNull()) return;
            // The picture keeps the change, as it is shown again and again.
            ReplaceTransparentColour(picture_, face);
            // Drawn unscaled from the top left corner; what reaches past the control is cut off.
            DrawPicture(dc, picture_, 0, 0, CRect(0, 0, w, h));
        });
    });
    return true;
}

// Loads before touching anything, so on failure the current picture, its id and *previous stay as
// they were. On success the old picture passes to the caller, or is dropped when `previous` is
// null.
bool CStaticBitmap::SetBitmap(int bitmapId, CBitmap* previous) {
    CBitmap loaded = LoadUiPicture(bitmapId);
    if (loaded.IsNull()) return false;
    if (previous) *previous = std::move(picture_);
    picture_ = std::move(loaded);
    pictureId_ = bitmapId;
    Refresh();
    return true;
}

CBitmap CStaticBitmap::DetachBitmap() {
    CBitmap out = std::move(picture_);
    // The picture now belongs to the caller. The member is set to an empty bitmap explicitly
    // rather than relying on its state after the move, and the control then paints only the face
    // colour.
    picture_ = CBitmap();
    pictureId_ = 0;
    Refresh();
    return out;
}
