// A static text that is a link: drawn underlined in the link colour (the
// visited colour once opened, the highlight colour while the mouse is
// over it), with the hand pointer and a tool tip naming the target; a
// click opens the target (ui/hyperlink_target.h) and a failure is told
// with a beep and a message.
//
// The label fits itself to its text (left, centred or right aligned with
// wxALIGN_LEFT, wxALIGN_CENTRE_HORIZONTAL, wxALIGN_RIGHT; vertically
// centred with wxALIGN_CENTRE_VERTICAL). An empty target takes the text,
// an empty text the target.
#pragma once

#include <wx/control.h>

#include <string>

#include "ui/hyperlink_target.h"

class CHyperLink : public wxControl {
public:
    static const wxColour kLinkColour;     // 0, 0, 238
    static const wxColour kVisitedColour;  // 85, 26, 139

    CHyperLink() = default;
    CHyperLink(wxWindow* parent, int controlId, const std::string& text, const wxPoint& pos, const wxSize& size,
               long style = wxALIGN_LEFT, const std::string& target = {});
    bool Create(wxWindow* parent, int controlId, const std::string& text, const wxPoint& pos, const wxSize& size,
                long style = wxALIGN_LEFT, const std::string& target = {});
    // Puts a link in the place of a template's static text (same
    // rectangle, control id, text and alignment) and destroys the static.
    static CHyperLink* ReplaceStatic(wxWindow* placeholder, const std::string& target = {});

    // The target; the label fits itself again and the tool tip follows.
    void SetURL(const std::string& target);
    const std::string& GetURL() const { return target_; }
    // A tool tip of its own in place of the target.
    void SetTooltipText(const std::string& text);
    void SetUnderline(bool underline);
    // Face and height of the link font (empty, -999: the control's own).
    void SetFontOverride(const std::string& face, int height);
    void SetAdjustToFit(bool adjust) { adjustToFit_ = adjust; }
    void SetColours(const wxColour& link, const wxColour& visited, const wxColour& hover);

    bool IsVisited() const { return visited_; }
    bool IsOver() const { return over_; }
    // The colour the text is drawn in now.
    wxColour TextColour() const;
    std::string Text() const;

    // Opens the target (the click).
    void Click();
    void ResizeToFit();

private:
    void BuildFont();
    void UpdateTip();
    wxSize DoGetBestSize() const override;

    std::string target_;
    std::string tooltip_;
    wxColour link_ = kLinkColour;
    wxColour visited_colour_ = kVisitedColour;
    wxColour hover_;
    wxFont font_;
    std::string face_;
    int height_ = -999;
    bool underline_ = true;
    bool adjustToFit_ = true;
    bool visited_ = false;
    bool over_ = false;
};
