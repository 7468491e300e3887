// Owner-drawn buttons and a static picture, painted with the drawing layer:
//   CDlgButton     the caption tab of a collapsible group box: face-coloured
//                  with rounded top corners, a bold caption and a picture
//                  at its right end
//   CPanelButton   a flat picture button that raises its edge under the
//                  mouse, sinks while pressed (or while on, as a check
//                  button) and greys its picture when disabled
//   CStaticBitmap  a picture on the button face
// Pictures are resource ids (resources/ui/bitmaps/ID.png); the colour of a
// picture's top-left pixel shows as the button face.
#pragma once

#include <wx/window.h>

#include <string>

#include "graphics/bitmap.h"
#include "graphics/dc.h"

class CDlgButton : public wxWindow {
public:
    static constexpr int kCornerRadius = 3;
    static constexpr COLORREF kFaceColour = RGB(229, 229, 229);
    static constexpr int kTextX = 6;
    static constexpr int kPictureMargin = 2;

    CDlgButton() = default;
    bool Create(wxWindow* parent, int id, const std::string& caption, const wxRect& rect);
    // Gives the button its picture (a copy); the direction flag is kept for
    // callers that tell the picture's meaning, it changes nothing drawn.
    void SetBitmap(int direction, const CBitmap& picture);
    const CBitmap& Picture() const { return picture_; }
    // Draws the face, the caption and the picture into `rect`.
    virtual void DrawButton(CDC& dc, const CRect& rect);
    std::string Caption() const;

private:
    CBitmap picture_;
    bool pressed_ = false;
};

class CPanelButton : public wxWindow {
public:
    // Loads the picture; a check button keeps an on-state picture too.
    CPanelButton(int bitmapId, bool checkButton);
    bool Create(wxWindow* parent, int id, const wxRect& rect);

    // The tool tip (nothing for an empty text); `activate` false hides it.
    void SetTooltipText(const std::string& text, bool activate = true);
    // The on flag: clicks toggle it (also for a plain button, which draws
    // pressed only while the mouse button is down).
    bool GetCheck() const { return on_; }
    void SetCheck(bool on);
    bool IsCheckButton() const { return checkButton_; }
    bool IsHovered() const { return hover_; }
    bool IsPressed() const { return down_ || (checkButton_ && on_); }
    const CBitmap& Picture() const { return picture_; }

    bool Enable(bool enable = true) override;
    // Draws the button as it stands into `rect`.
    virtual void DrawItem(CDC& dc, const CRect& rect);

private:
    CBitmap picture_;
    CBitmap onPicture_;
    bool checkButton_;
    bool on_ = false;
    bool hover_ = false;
    bool down_ = false;
};

class CStaticBitmap : public wxWindow {
public:
    CStaticBitmap() = default;
    bool Create(wxWindow* parent, int id, const wxRect& rect);
    // Shows the picture with the id; when there is none, answers false and
    // keeps the current picture. The previous picture goes to `previous`
    // when given.
    bool SetBitmap(int bitmapId, CBitmap* previous = nullptr);
    // Hands the picture over and shows none.
    CBitmap DetachBitmap();
    const CBitmap& Picture() const { return picture_; }
    int PictureId() const { return pictureId_; }

private:
    CBitmap picture_;
    int pictureId_ = 0;
};
