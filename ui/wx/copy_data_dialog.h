// Dialog 121 "Copy Probe Data": a check box for each quantity the copied
// table can hold, under "Electrical", "Electrical && Motion" and "Motion".
// Quantities that no probe of the design measures are disabled and
// unticked. The template comes from resources/ui/copy_probe_data.xrc.
#pragma once

#include <cstdint>

#include "instruments/copy_data_choice.h"

class wxDialog;
class wxWindow;

class CCopyDataDialog {
public:
    // Ticks as given (all quantities when built without); `measured` says
    // what the design's probes measure.
    CCopyDataDialog(wxWindow* parent, uint32_t measured, uint32_t ticked = 0xFFFFFFFF);
    ~CCopyDataDialog();
    CCopyDataDialog(const CCopyDataDialog&) = delete;
    CCopyDataDialog& operator=(const CCopyDataDialog&) = delete;

    bool IsQuantityChecked(uint32_t bit) const { return choice_.IsQuantityChecked(bit); }
    uint32_t Ticked() const { return choice_.Ticked(); }
    // The check boxes take the ticks (`saving` false) or give them
    // (`saving` true); then every quantity no probe measures is disabled
    // and unticked.
    void DoDataExchange(bool saving);
    // Shows the dialog modally; true, with the ticks read back, on OK.
    bool Run();
    // The dialog window (null when the template could not be loaded).
    wxDialog* Window() const { return dialog_; }

private:
    wxDialog* dialog_ = nullptr;
    CopyDataChoice choice_;
    uint32_t measured_;
};

// The desktop's answer to UiService::ChooseProbeQuantities.
bool ChooseProbeQuantitiesWithDialog(wxWindow* parent, uint32_t measured, uint32_t& ticked);
