/*
 * Passes sound commands to the installed output, or to a silent default, and tells the scope
 * through a hook and the host when the loudspeaker's curve or selection changes.
 */
#include "instruments/sound_output.h"

#include "core/part.h"
#include "instruments/probe.h"
#include "platform/services.h"

namespace {
SoundOutput g_silent;
SoundOutput* g_output = nullptr;
}  // namespace

SoundOutput& TheSoundOutput() { return g_output ? *g_output : g_silent; }

SoundOutput* SetSoundOutput(SoundOutput* output) {
    SoundOutput* previous = g_output;
    // The caller keeps ownership: nothing here deletes an output.
    g_output = output;
    return previous;
}

SoundProbeState* AsSoundProbe(CPart* part) { return dynamic_cast<SoundProbeState*>(part); }

SoundScopeHooks& GetSoundScopeHooks() {
    static SoundScopeHooks hooks;
    return hooks;
}

void StartSoundCurve(CCircuit& design) {
    if (auto hook = GetSoundScopeHooks().startSoundCurve) hook(design);
}

void SetSoundSelection(CProbe& probe, int start, int end) {
    probe.selectionStart = start;
    // Clearing the start clears the end too, whatever `end` was passed.
    probe.selectionEnd = start == kNoSoundSelection ? kNoSoundSelection : end;
    probe.selectionChanged = 1;
    Host().ScopeRedraw();
}
