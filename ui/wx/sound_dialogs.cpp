/*
 * Two modal dialogs are loaded from XRC templates, filled from the constructor's arguments and
 * read back into plain members when the user confirms. Each object holds its window from
 * construction to destruction, so a caller constructs it, calls Run() and then asks the accessors.
 * When the template cannot be loaded the window pointer stays null and Run() returns false. Limits
 * and label text come from the rule functions; the code here carries values between them and the
 * controls.
 */
#include "ui/wx/sound_dialogs.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/radiobut.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/xrc/xmlres.h>

#include <string>

#include "ui/sound_dialog_rules.h"

namespace {
template <class W>
W* Control(wxDialog* dialog, const char* kind, int id) {
    // IsSelectionEnabled() calls this without testing its dialog, so null has to be accepted here.
    if (!dialog) return nullptr;
    const std::string name = std::string(kind) + "_" + std::to_string(id);
    // Kind "edit" with id 12 looks up "edit_12". A missing control, or one of another class than
    // W, gives null, so callers test the result.
    return dynamic_cast<W*>(dialog->FindWindow(wxXmlResource::GetXRCID(name.c_str())));
}
}  // namespace

// --- Sound Sampling ---

CSampleSettingsDlg::CSampleSettingsDlg(wxWindow* parent, int sampleLength, int autoPlayMs, int rate,
                                       std::function<void()> onSampleRate)
    : length_(sampleLength), autoPlayMs_(autoPlayMs), rate_(rate), onSampleRate_(std::move(onSampleRate)) {
    dialog_ = wxXmlResource::Get()->LoadDialog(parent, "SoundSampling");
    if (!dialog_) return;
    if (auto* button = Control<wxButton>(dialog_, "button", kSampleRateButton)) {
        button->Enable(onSampleRate_ != nullptr);
        button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
            if (onSampleRate_) onSampleRate_();
        });
    }
    Fill();
}

CSampleSettingsDlg::~CSampleSettingsDlg() {
    if (dialog_) dialog_->Destroy();
}

void CSampleSettingsDlg::Fill() {
    if (auto* text = Control<wxStaticText>(dialog_, "static", kSampleLengthStatic))
        text->SetLabel(wxString::FromUTF8(SampleLengthText(length_, rate_)));
    if (auto* box = Control<wxSpinCtrl>(dialog_, "edit", kAutoPlayEdit)) {
        // The range goes first: a spin control holds its value within the current range, so a long
        // time set under a narrower range would be cut.
        box->SetRange(1, AutoPlayLimitMs(length_, rate_));
        box->SetValue(ClampAutoPlayMs(autoPlayMs_, length_, rate_));
    }
}

bool CSampleSettingsDlg::Run() {
    // Leaving by anything but OK keeps autoPlayMs_ as it was.
    if (!dialog_ || dialog_->ShowModal() != wxID_OK) return false;
    if (auto* box = Control<wxSpinCtrl>(dialog_, "edit", kAutoPlayEdit))
        autoPlayMs_ = ClampAutoPlayMs(box->GetValue(), length_, rate_);
    return true;
}

// --- Save Sound ---

CSaveSoundDlg::CSaveSoundDlg(wxWindow* parent, int selectionStart, int selectionEnd, int sampleCount)
    : selectionAllowed_(CanSaveSelection(selectionStart, selectionEnd, sampleCount)) {
    dialog_ = wxXmlResource::Get()->LoadDialog(parent, "SaveSound");
    if (!dialog_) return;
    if (auto* complete = Control<wxRadioButton>(dialog_, "radio", kSaveCompleteRadio)) complete->SetValue(true);
    if (auto* selection = Control<wxRadioButton>(dialog_, "radio", kSaveSelectionRadio)) {
        selection->SetValue(false);
        selection->Enable(selectionAllowed_);
    }
}

CSaveSoundDlg::~CSaveSoundDlg() {
    if (dialog_) dialog_->Destroy();
}

bool CSaveSoundDlg::IsSelectionEnabled() const {
    auto* selection = Control<wxRadioButton>(dialog_, "radio", kSaveSelectionRadio);
    return selection && selection->IsEnabled();
}

bool CSaveSoundDlg::Run() {
    if (!dialog_ || dialog_->ShowModal() != wxID_OK) return false;
    auto* selection = Control<wxRadioButton>(dialog_, "radio", kSaveSelectionRadio);
    selection_ = selectionAllowed_ && selection && selection->GetValue();
    return true;
}
