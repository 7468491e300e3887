// The rules of the two sound dialogs, without any toolkit: "Sound Sampling"
// (dialog 305) shows the sample's length in seconds and limits the
// auto-play length to it; "Save Sound" (dialog 306) offers "Selection" only
// for a selection of two samples or more.
#pragma once

#include <string>

// Control ids of the dialogs.
enum SoundDialogControls : int {
    kSampleLengthStatic = 167,
    kAutoPlayEdit = 170,
    kSampleRateButton = 36546,
    kSaveCompleteRadio = 208,
    kSaveSelectionRadio = 209,
};

// The length of `samples` at `rate` samples a second, as static 167 shows
// it ("0.907 s").
std::string SampleLengthText(int samples, int rate);
// The most milliseconds edit 170 takes: the smaller of 999 and the sample
// length in milliseconds, at least 1.
int AutoPlayLimitMs(int samples, int rate);
// A typed auto-play length brought into 1 to the limit.
int ClampAutoPlayMs(int milliseconds, int samples, int rate);
// "Selection" may be saved: the selection holds two samples or more.
bool CanSaveSelection(int selectionStart, int selectionEnd, int sampleCount);
