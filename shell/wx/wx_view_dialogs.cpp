/*
 * Runs the save dialog for a probe that has a sound sample and passes the choice to
 * SaveProbeSound; the result is false without a sample or when Run returns false.
 */
#include "shell/wx/wx_view_dialogs.h"

#include <wx/app.h>

#include "instruments/probe.h"
#include "instruments/sound_sample.h"
#include "shell/sound_save.h"
#include "ui/wx/sound_dialogs.h"

bool CWxViewDialogs::SaveSound(CCircuit&, CPart& soundProbe) {
    auto* probe = dynamic_cast<CProbe*>(&soundProbe);
    if (!probe || !probe->soundSample) return false;
    CSaveSoundDlg dialog(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, probe->selectionStart, probe->selectionEnd,
                         probe->soundSample->Count());
    if (!dialog.Run()) return false;
    return SaveProbeSound(soundProbe, dialog.SelectionChosen());
}
