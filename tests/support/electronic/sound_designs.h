// A design meant to be heard: a 555 astable at about 1 kHz whose output
// feeds a loudspeaker-sized load (8 ohm through a coupling capacitor)
// through a low-pass ladder of resistors and capacitors, stepped at audio
// rate. For the benchmark that asks whether a design of about a hundred
// parts steps in real time at 44,100 steps a second.
#pragma once

#include <memory>

class CCircuit;

// The audio rate the design steps at.
constexpr double kAudioRate = 44100.0;

// The 555 on a 9 V rail (R1 1k, R2 6.8k, 100 nF: about 990 Hz), then
// `sections` sections of 10 ohm in series and 10 nF to earth (together a
// low pass at a few kHz), then 100 uF
// in series with 8 ohm to earth. With 30 sections the design holds 100
// components (earths and the rail counted).
std::unique_ptr<CCircuit> BuildAudioOscillator(int sections = 30, double rate = kAudioRate);
