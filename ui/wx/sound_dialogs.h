// The sound dialogs on wx (templates resources/ui/sound_sampling.xrc and
// save_sound.xrc; their rules in ui/sound_dialog_rules.h).
#pragma once

#include <functional>

class wxDialog;
class wxWindow;

// Dialog 305 "Sound Sampling": the sample length in seconds and the
// auto-play length in milliseconds; its sample-rate button runs
// `onSampleRate` (the view's sample-rate command).
class CSampleSettingsDlg {
public:
    CSampleSettingsDlg(wxWindow* parent, int sampleLength, int autoPlayMs, int rate,
                       std::function<void()> onSampleRate = nullptr);
    ~CSampleSettingsDlg();
    CSampleSettingsDlg(const CSampleSettingsDlg&) = delete;
    CSampleSettingsDlg& operator=(const CSampleSettingsDlg&) = delete;

    // Shows it modally; true on OK, with AutoPlayMs() read back.
    bool Run();
    int AutoPlayMs() const { return autoPlayMs_; }
    wxDialog* Window() const { return dialog_; }

private:
    void Fill();
    wxDialog* dialog_ = nullptr;
    int length_, autoPlayMs_, rate_;
    std::function<void()> onSampleRate_;
};

// Dialog 306 "Save Sound": the complete sample or the selection, which is
// offered only for a selection of two samples or more.
class CSaveSoundDlg {
public:
    CSaveSoundDlg(wxWindow* parent, int selectionStart, int selectionEnd, int sampleCount);
    ~CSaveSoundDlg();
    CSaveSoundDlg(const CSaveSoundDlg&) = delete;
    CSaveSoundDlg& operator=(const CSaveSoundDlg&) = delete;

    // Shows it modally; true on Save.
    bool Run();
    bool SelectionChosen() const { return selection_; }
    bool IsSelectionEnabled() const;
    wxDialog* Window() const { return dialog_; }

private:
    wxDialog* dialog_ = nullptr;
    bool selectionAllowed_;
    bool selection_ = false;
};
