// The desktop's one font dialog, over a text's character format (face,
// size in twips, bold, italic, underline, strike-out, colour).
#pragma once

#include <wx/font.h>
#include <wx/colour.h>

#include <functional>

#include "platform/char_format.h"

class wxWindow;

// Runs the font dialog on the format; on OK the chosen font goes back into
// it. The window that had the focus gets it back. True on OK.
bool ChooseTextFont(CharFormat& format, wxWindow* owner = nullptr);

// The system font dialog of ChooseTextFont. Tests install a hook that
// answers without a modal dialog; SetFontDialogHook returns the one it
// replaces (empty: wxFontDialog).
using FontDialogHook = std::function<bool(wxWindow* owner, CharFormat& format)>;
FontDialogHook SetFontDialogHook(FontDialogHook hook);

// The font and colour a format stands for, and the format of a chosen font
// and colour (the format's other fields kept).
wxFont FontOfCharFormat(const CharFormat& format);
wxColour ColourOfCharFormat(const CharFormat& format);
void ApplyFontToCharFormat(const wxFont& font, const wxColour& colour, CharFormat& format);

#include "ui/wx/question_windows.h"

// Dialog 467: the factor the font sizes of the labels are scaled by (one
// number, from 0.01 to 100; anything else is refused with a message).
class CFontRescaleDlgWindow : public CTemplateDialog {
public:
    static constexpr int kIdFactor = 1000;
    static constexpr double kMinFactor = 0.01;
    static constexpr double kMaxFactor = 100.0;
    CFontRescaleDlgWindow(wxWindow* parent, double& factor);
    bool OnOkPressed() override;

private:
    double& factor_;
};
