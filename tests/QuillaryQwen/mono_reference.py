"""Writes a stereo 48 kHz 16-bit WAV of two sines and the mono 16 kHz samples it holds.

Usage: mono_reference.py WAV REFERENCE
The left channel is 0.5·sin(2π·440t), the right 0.25·sin(2π·440t + 0.3); the
reference is their average at 16 kHz as little-endian float32, computed from
the 16-bit values the file stores.
"""
import sys
import wave

import numpy as np

RATE, TARGET, SECONDS = 48000, 16000, 2


def main():
    t = np.arange(RATE * SECONDS) / RATE
    left = 0.5 * np.sin(2 * np.pi * 440 * t)
    right = 0.25 * np.sin(2 * np.pi * 440 * t + 0.3)
    stereo = np.round(np.stack([left, right], axis=1) * 32767).astype("<i2")
    with wave.open(sys.argv[1], "wb") as out:
        out.setnchannels(2)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(stereo.tobytes())
    stored = stereo.astype(np.float64) / 32768.0
    mono = stored.mean(axis=1)
    # A 440 Hz tone survives the rate change unchanged: read it off at the new instants.
    amplitude_phase = np.linalg.lstsq(np.stack([np.sin(2 * np.pi * 440 * t), np.cos(2 * np.pi * 440 * t)], axis=1),
                                      mono, rcond=None)[0]
    u = np.arange(TARGET * SECONDS) / TARGET
    reference = amplitude_phase[0] * np.sin(2 * np.pi * 440 * u) + amplitude_phase[1] * np.cos(2 * np.pi * 440 * u)
    reference.astype("<f4").tofile(sys.argv[2])


if __name__ == "__main__":
    main()
