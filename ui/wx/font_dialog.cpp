/*
 * Converts a CharFormat to a wx font and colour and back, and runs the font dialog on that pair of
 * conversions. An installed hook takes the place of the dialog. The second part is a dialog that
 * accepts a rescale factor only within fixed limits.
 */
#include "ui/wx/font_dialog.h"

#include <wx/fontdlg.h>
#include <wx/window.h>

#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "platform/services.h"
#include "ui/wx/wx_strings.h"

namespace {
constexpr int kTwipsPerPoint = 20;
constexpr int kDefaultPoints = 10;
}  // namespace

wxFont FontOfCharFormat(const CharFormat& format) {
    // A height of 240 gives 12 points; zero or a negative height gives the default 10.
    const double points = format.height > 0 ? format.height / static_cast<double>(kTwipsPerPoint) : kDefaultPoints;
    wxFontInfo info(points);
    const std::string face = format.GetFaceName();
    if (!face.empty()) info.FaceName(FromUtf8(face));
    info.Bold(format.effects & kCharEffectBold)
        .Italic(format.effects & kCharEffectItalic)
        .Underlined(format.effects & kCharEffectUnderline)
        .Strikethrough(format.effects & kCharEffectStrikeout);
    return wxFont(info);
}

wxColour ColourOfCharFormat(const CharFormat& format) {
    // Red is in the lowest byte: 0xFF8040 means red 64, green 128, blue 255.
    const uint32_t c = format.colour;
    return wxColour(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

void ApplyFontToCharFormat(const wxFont& font, const wxColour& colour, CharFormat& format) {
    // An invalid font leaves the whole format as it was, colour included.
    if (!font.IsOk()) return;
    const wxString face = font.GetFaceName();
    if (!face.empty()) format.SetFaceName(ToUtf8(face));
    // Fractional sizes survive the trip: 10.5 points become 210.
    format.height = static_cast<int32_t>(std::lround(font.GetFractionalPointSize() * kTwipsPerPoint));
    // Only these bits are rebuilt from the font; other effects are kept. The automatic colour bit
    // is cleared and not set again.
    uint32_t effects = format.effects & ~(kCharEffectBold | kCharEffectItalic | kCharEffectUnderline |
                                          kCharEffectStrikeout | kCharEffectAutoColour);
    // Heavier weights also count as bold, while semibold does not.
    if (font.GetWeight() >= wxFONTWEIGHT_BOLD) effects |= kCharEffectBold;
    if (font.GetStyle() == wxFONTSTYLE_ITALIC || font.GetStyle() == wxFONTSTYLE_SLANT) effects |= kCharEffectItalic;
    if (font.GetUnderlined()) effects |= kCharEffectUnderline;
    if (font.GetStrikethrough()) effects |= kCharEffectStrikeout;
    format.effects = effects;
    if (colour.IsOk())
        format.colour = colour.Red() | (colour.Green() << 8) | (static_cast<uint32_t>(colour.Blue()) << 16);
    format.mask |= kCharMaskFace | kCharMaskSize | kCharMaskBold | kCharMaskItalic | kCharMaskUnderline |
                   kCharMaskStrikeout | kCharMaskColour;
}

namespace {
FontDialogHook& DialogHook() {
    static FontDialogHook hook;
    return hook;
}
}  // namespace

// Returns the previous hook so that the caller can put it back.
FontDialogHook SetFontDialogHook(FontDialogHook hook) { return std::exchange(DialogHook(), std::move(hook)); }

bool ChooseTextFont(CharFormat& format, wxWindow* owner) {
    // With a hook installed no window opens, and its answer is the result.
    if (const FontDialogHook& hook = DialogHook()) return hook(owner, format);
    // Noted before the dialog takes the focus, and given back after OK and Cancel alike.
    wxWindow* focused = wxWindow::FindFocus();
    wxFontData data;
    data.SetInitialFont(FontOfCharFormat(format));
    data.SetColour(ColourOfCharFormat(format));
    data.EnableEffects(true);
    wxFontDialog dialog(owner, data);
    const bool ok = dialog.ShowModal() == wxID_OK;
    // On Cancel the format stays untouched.
    if (ok) {
        const wxFontData& chosen = dialog.GetFontData();
        ApplyFontToCharFormat(chosen.GetChosenFont(), chosen.GetColour(), format);
    }
    if (focused) focused->SetFocus();
    return ok;
}

// --- 467 ---

CFontRescaleDlgWindow::CFontRescaleDlgWindow(wxWindow* parent, double& factor)
    : CTemplateDialog(parent, 467, "Font Rescale Factor"), factor_(factor) {
    Exchange(false, [this](PropertyExchange& dx) { dx.ExchangeDouble(kIdFactor, factor_); });
}

bool CFontRescaleDlgWindow::OnOkPressed() {
    // Read into a local, so a refused entry does not change factor_.
    double value = factor_;
    Exchange(true, [&value](PropertyExchange& dx) { dx.ExchangeDouble(kIdFactor, value); });
    // A factor of zero or below would leave every label without a size.
    if (!(value >= kMinFactor && value <= kMaxFactor)) {
        Ui().MessageBox(fmt::format("Please enter a number between {} and {}.", kMinFactor, kMaxFactor),
                        MessageStyle::Ok, MessageAnswer::Ok);
        return false;
    }
    factor_ = value;
    return true;
}
