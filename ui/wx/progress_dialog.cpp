/*
 * Shows how far a programming run has got and lets the user stop it, while the run itself stays in
 * charge of the thread. The service creates the dialog in Open, forwards statuses and steps to it,
 * and drops it in Close. Cancel and the close box merely set a flag; the run learns of it from
 * PumpMessages, so it must call that regularly. With no dialog, the service's calls do nothing and
 * the run goes on.
 */
#include "ui/wx/progress_dialog.h"

#include <algorithm>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/evtloop.h>
#include <wx/gauge.h>
#include <wx/stattext.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

#include "platform/string_table.h"

CProgressDialog::CProgressDialog(wxWindow* parent)
    : CCenteredDialog(parent, "ProgrammingProgress"), status_(LoadStringResource(kIdsFindingPlugIn)) {
    // A dialog that did not load leaves the control pointers null, hence the null checks in the
    // other methods.
    if (!Ok()) return;
    bar_ = XRCCTRL(*this, "progress_613", wxGauge);
    cancel_ = XRCCTRL(*this, "cancel_614", wxButton);
    statusLine_ = XRCCTRL(*this, "status_622", wxStaticText);
    SetClientSize(ConvertDialogToPixels(wxSize(227, 75)));
    Bind(wxEVT_SHOW, &CProgressDialog::OnShowEvent, this);
    if (cancel_) cancel_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { cancelled_ = 1; });
    // The window's own close box cancels too; the run closes the dialog.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
        if (e.CanVeto()) {
            cancelled_ = 1;
            e.Veto();
        } else {
            e.Skip();
        }
    });
    UpdateControls();
}

CProgressDialog::~CProgressDialog() { disabler_.reset(); }

bool CProgressDialog::Show(bool show) {
    if (show && !disabler_) disabler_ = std::make_unique<wxWindowDisabler>(this);
    // The other windows take input again before this one hides, so one of them can become active.
    if (!show) disabler_.reset();
    return CCenteredDialog::Show(show);
}

void CProgressDialog::OnShowEvent(wxShowEvent& event) {
    event.Skip();
    if (!event.IsShown()) return;
    step_ = 1;
    if (bar_) bar_->SetRange(kRange);
    cancelled_ = 0;
}

void CProgressDialog::UpdateControls() {
    if (statusLine_) statusLine_->SetLabel(wxString::FromUTF8(status_.c_str()));
    if (bar_) bar_->SetValue(position_);
}

void CProgressDialog::SetStatus(int stringId) {
    status_ = LoadStringResource(stringId);
    UpdateControls();
    if (IsShown()) Update();
}

int CProgressDialog::PumpMessages() {
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    for (int handled = 0; handled < kMostEventsPerPump; ++handled) {
        bool any = false;
        // Dispatch would block on an empty queue, so Pending is asked first; events posted inside
        // the program are handled when no native one waits.
        if (loop && loop->Pending()) {
            loop->Dispatch();
            any = true;
        } else if (wxTheApp && wxTheApp->HasPendingEvents()) {
            wxTheApp->ProcessPendingEvents();
            any = true;
        }
        // Tested even when nothing was handled, so an earlier cancel is still reported.
        if (cancelled_) {
            Ui().MessageBox(LoadStringResource(kIdsProgrammingCancelled), MessageStyle::Ok, MessageAnswer::Ok);
            return 0;
        }
        if (!any) break;
    }
    return 1;
}

void CProgressDialog::Step() {
    position_ = std::min(kRange, position_ + step_);
    if (bar_) bar_->SetValue(position_);
}

void CProgressDialog::CompleteProgress() {
    step_ = 10;
    // From 4567, p is 456 and 544 steps of 10 follow; Step caps the resulting 10007 at 10000.
    const int p = position_ / 10;
    for (int i = p; i < 1000; ++i) Step();
}

// --- The desktop's progress service ---

CWxProgressService::~CWxProgressService() { Close(); }

void CWxProgressService::Open() {
    Close();
    shown_.clear();
    lastPosition_ = 0;
    dialog_ = new CProgressDialog(wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
    if (!dialog_->Ok()) {
        dialog_->Destroy();
        dialog_ = nullptr;
        return;
    }
    dialog_->Show();
    dialog_->Update();
}

void CWxProgressService::Close() {
    if (!dialog_) return;
    lastPosition_ = dialog_->Position();
    // Hiding releases the other windows at once, whereas Destroy may delete the dialog later.
    dialog_->Hide();
    dialog_->Destroy();
    dialog_ = nullptr;
}

void CWxProgressService::SetStatus(int stringId) {
    if (!dialog_) return;
    dialog_->SetStatus(stringId);
    shown_.push_back(stringId);
}

// Without a dialog nobody can cancel, so the answer is to continue.
bool CWxProgressService::PumpMessages() { return dialog_ ? dialog_->PumpMessages() != 0 : true; }

void CWxProgressService::Step() {
    if (dialog_) dialog_->Step();
}

void CWxProgressService::CompleteProgress() {
    if (dialog_) dialog_->CompleteProgress();
}
