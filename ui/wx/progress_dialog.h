// The progress dialog of a programming run ("Programming in progress
// ....", dialog 587), and the desktop's progress service that shows it.
//
// The dialog is modeless: the run that opened it keeps going and calls
// PumpMessages while it waits for the programmer tool. While it shows,
// every other window of the program takes no input, so that the user
// cannot close the document, delete the chip or start another run under
// the running one; painting and timers go on, and Cancel works.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/services.h"
#include "ui/wx/centered_dialog.h"

class wxButton;
class wxGauge;
class wxStaticText;
class wxWindowDisabler;

class CProgressDialog : public CCenteredDialog {
public:
    // The bar's range, and the most events one PumpMessages handles (a
    // source that is always ready cannot keep the run from going on).
    static constexpr int kRange = 10000;
    static constexpr int kMostEventsPerPump = 500;

    explicit CProgressDialog(wxWindow* parent);
    ~CProgressDialog() override;

    // Showing takes the input from every other window; hiding gives it back.
    bool Show(bool show = true) override;

    // The status line becomes the string's text.
    void SetStatus(int stringId);
    // Handles every waiting event. 0, after message 919 "Programming
    // Cancelled", once Cancel was pressed; else 1.
    int PumpMessages();
    // One step of the bar (it stops at its end).
    void Step();
    // Runs the bar to its end.
    void CompleteProgress();

    bool IsCancelled() const { return cancelled_ != 0; }
    const std::string& StatusText() const { return status_; }
    int Position() const { return position_; }
    wxButton* CancelButton() const { return cancel_; }

private:
    void OnShowEvent(wxShowEvent& event);
    void UpdateControls();

    wxGauge* bar_ = nullptr;
    wxButton* cancel_ = nullptr;
    wxStaticText* statusLine_ = nullptr;
    int cancelled_ = 0;
    std::string status_;
    int step_ = 1;
    int position_ = 0;
    std::unique_ptr<wxWindowDisabler> disabler_;
};

// The ProgressService of the desktop: Open shows a new CProgressDialog
// over the main window, Close takes it down; the rest goes to the dialog
// while it is open.
class CWxProgressService : public ProgressService {
public:
    ~CWxProgressService() override;
    void Open() override;
    void Close() override;
    void SetStatus(int stringId) override;
    bool PumpMessages() override;
    void Step() override;
    void CompleteProgress() override;

    // The open dialog, or null.
    CProgressDialog* Dialog() const { return dialog_; }
    // The statuses the last run showed, in order, and where its bar ended.
    const std::vector<int>& ShownStatuses() const { return shown_; }
    int LastPosition() const { return lastPosition_; }

private:
    CProgressDialog* dialog_ = nullptr;
    std::vector<int> shown_;
    int lastPosition_ = 0;
};
