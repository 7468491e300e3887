/*
 * Runs the modal choice of quantities to copy. The ticks live in choice_: Run writes them to the
 * check boxes, shows the dialog and reads them back only on OK, so the caller's ticks stay as they
 * were on cancel.
 */
#include "ui/wx/copy_data_dialog.h"

#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/xrc/xmlres.h>

#include <string>

namespace {
wxCheckBox* Box(wxDialog* dialog, int controlId) {
    if (!dialog) return nullptr;
    // The check boxes are found by resource name: control id 1001 would be looked up as
    // "quantity_1001".
    const std::string name = "quantity_" + std::to_string(controlId);
    return dynamic_cast<wxCheckBox*>(dialog->FindWindow(wxXmlResource::GetXRCID(name.c_str())));
}
}  // namespace

CCopyDataDialog::CCopyDataDialog(wxWindow* parent, uint32_t measured, uint32_t ticked) : measured_(measured) {
    for (const CopyDataQuantity& q : kCopyDataQuantities) choice_.SetQuantityChecked(q.bit, (ticked & q.bit) != 0);
    dialog_ = wxXmlResource::Get()->LoadDialog(parent, "CopyProbeData");
}

CCopyDataDialog::~CCopyDataDialog() {
    if (dialog_) dialog_->Destroy();
}

void CCopyDataDialog::DoDataExchange(bool saving) {
    for (const CopyDataQuantity& q : kCopyDataQuantities) {
        wxCheckBox* box = Box(dialog_, q.controlId);
        if (!box) continue;
        if (saving) choice_.SetQuantityChecked(q.bit, box->GetValue());
        else box->SetValue(choice_.IsQuantityChecked(q.bit));
    }
    // Runs after both directions of the exchange, so the measured limits apply to loaded and to
    // saved ticks alike, even for a quantity whose check box was not found.
    for (const CopyDataQuantity& q : kCopyDataQuantities) {
        const bool enabled = choice_.ApplyMeasured(q.bit, measured_);
        if (wxCheckBox* box = Box(dialog_, q.controlId)) {
            box->Enable(enabled);
            if (!enabled) box->SetValue(false);
        }
    }
}

bool CCopyDataDialog::Run() {
    if (!dialog_) return false;
    DoDataExchange(false);
    if (dialog_->ShowModal() != wxID_OK) return false;
    DoDataExchange(true);
    return true;
}

bool ChooseProbeQuantitiesWithDialog(wxWindow* parent, uint32_t measured, uint32_t& ticked) {
    CCopyDataDialog dialog(parent, measured, ticked);
    if (!dialog.Run()) return false;
    ticked = dialog.Ticked();
    return true;
}
