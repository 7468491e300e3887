#!/usr/bin/env python3
"""Writes resources/sounds/buzzer.wav, the buzzer's sound: 11025 Hz, 16-bit
mono, a 441 Hz buzz (25 samples a period, odd harmonics of a square wave)
over 88 whole periods, so that it loops without a click.

    python3 scripts/make_buzzer_wav.py [OUT.wav]
"""
import math
import struct
import sys
import wave

RATE = 11025
PERIOD = 25          # samples: 441 Hz
PERIODS = 88
AMPLITUDE = 0.45     # of full scale


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "resources/sounds/buzzer.wav"
    frames = bytearray()
    for i in range(PERIOD * PERIODS):
        phase = 2 * math.pi * i / PERIOD
        v = sum(math.sin(k * phase) / k for k in (1, 3, 5, 7)) * 4 / math.pi
        frames += struct.pack("<h", int(round(max(-1.0, min(1.0, v * AMPLITUDE)) * 32767)))
    with wave.open(out, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(bytes(frames))


if __name__ == "__main__":
    main()
