/*
 * Asks for a .wav path and has the probe's sound sample write it; only a failed write shows a
 * message, while a cancelled dialog just returns false.
 */
#include "shell/sound_save.h"

#include <string>

#include "instruments/probe.h"
#include "instruments/sound_sample.h"
#include "platform/services.h"
#include "platform/string_table.h"

bool SaveProbeSound(CPart& soundProbe, bool selection) {
    auto* probe = dynamic_cast<CProbe*>(&soundProbe);
    if (!probe || !probe->soundSample) return false;
    CSoundSample& sample = *probe->soundSample;
    // Set before the dialog, so the choice stays on the sample even when the user cancels.
    sample.saveSelection = selection ? 1 : 0;
    std::string path;
    const std::string filter = LoadStringResource(kIdsSoundFiles) + "|*.wav||";
    if (!Ui().ChooseSaveFile(filter, "wav", "", "sound.wav", path)) return false;
    std::string reason;
    if (sample.SaveWavFile(path, reason)) return true;
    Ui().MessageBox(reason, MessageStyle::Ok, MessageAnswer::Ok);
    return false;
}
