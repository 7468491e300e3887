/*
 * Keeps each control's id in one of two places: ids from 0 to 32766 become the wx window id, and
 * larger ones, such as 40000, ride in client data. ControlIdOf looks at the client data first, so
 * lookups treat both kinds alike.
 */
#include "ui/wx/control_ids.h"

#include <wx/clntdata.h>

namespace {

class ControlIdData : public wxClientData {
public:
    explicit ControlIdData(int id) : id(id) {}
    int id;
};

}  // namespace

int WxIdFor(int controlId) { return controlId >= 0 && controlId < 32767 ? controlId : wxID_ANY; }

void SetControlId(wxWindow* window, int controlId) {
    if (!window || controlId < 0) return;
    if (WxIdFor(controlId) == controlId) {
        window->SetId(controlId);
        return;
    }
    // The window owns this object and deletes it, along with any client object it replaces.
    window->SetClientObject(new ControlIdData(controlId));
}

int ControlIdOf(const wxWindow* window) {
    if (!window) return 0;
    if (auto* data = dynamic_cast<ControlIdData*>(window->GetClientObject())) return data->id;
    return window->GetId();
}

wxWindow* FindChildByControlId(const wxWindow* parent, int controlId) {
    if (!parent) return nullptr;
    for (wxWindow* child : parent->GetChildren())
        if (ControlIdOf(child) == controlId) return child;
    return nullptr;
}

void MoveControlBy(wxWindow* window, int dy) {
    if (!window || dy == 0) return;
    const wxRect r = window->GetRect();
    window->SetSize(r.x, r.y + dy, r.width, r.height, wxSIZE_ALLOW_MINUS_ONE);
}
