#include "instruments/sound_output.h"

#include "core/part.h"

namespace {
SoundOutput g_silent;
SoundOutput* g_output = nullptr;
}  // namespace

SoundOutput& TheSoundOutput() { return g_output ? *g_output : g_silent; }

SoundOutput* SetSoundOutput(SoundOutput* output) {
    SoundOutput* previous = g_output;
    g_output = output;
    return previous;
}

SoundProbeState* AsSoundProbe(CPart* part) { return dynamic_cast<SoundProbeState*>(part); }
