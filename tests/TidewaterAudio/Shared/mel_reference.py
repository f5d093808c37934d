#!/usr/bin/python3
"""Log-mel reference values, computed in double precision with numpy's FFT.

Usage: mel_reference.py FOLDER

FOLDER holds audio.f32 (raw little-endian float32 samples) and cases.json, a
list of front-end settings; for each case NAME this writes NAME.f32 with the
values in the layout the case asks for.
"""

import json
import math
import os
import sys

import numpy as np


def hz_to_mel(f):
    return np.where(f < 1000.0, f / (200.0 / 3.0), 15.0 + np.log(np.maximum(f, 1e-9) / 1000.0) / (math.log(6.4) / 27.0))


def mel_to_hz(m):
    return np.where(m < 15.0, m * (200.0 / 3.0), 1000.0 * np.exp((m - 15.0) * (math.log(6.4) / 27.0)))


def filterbank(n_fft, n_mels, rate):
    edges = mel_to_hz(np.linspace(hz_to_mel(np.array(0.0)), hz_to_mel(np.array(rate / 2.0)), n_mels + 2))
    freqs = rate * np.arange(n_fft // 2 + 1) / n_fft
    bank = np.zeros((n_mels, n_fft // 2 + 1))
    for b in range(n_mels):
        lower, centre, upper = edges[b], edges[b + 1], edges[b + 2]
        rising = (freqs - lower) / (centre - lower)
        falling = (upper - freqs) / (upper - centre)
        weights = np.where((freqs >= lower) & (freqs < centre), rising,
                           np.where((freqs >= centre) & (freqs <= upper), falling, 0.0))
        bank[b] = weights * 2.0 / (upper - lower)
    return bank


def hann(length, periodic):
    denominator = length if periodic else length - 1
    return 0.5 - 0.5 * np.cos(2.0 * math.pi * np.arange(length) / denominator)


def log_mel(audio, case):
    n_fft, hop, win, n_mels = case["nFFT"], case["hop"], case["win"], case["nMels"]
    emphasised = audio - case["preemph"] * np.concatenate(([case["lastSample"]], audio[:-1]))
    pad = n_fft // 2 if case["center"] else 0
    padded = np.concatenate((np.zeros(pad), emphasised, np.zeros(pad)))
    if case["center"]:
        frames = (len(padded) - win) // hop + 1
    else:
        frames = max(0, (len(audio) - n_fft) // hop + 1)
    frames = case.get("expectedFrames") or frames
    window = hann(win, case["periodic"])
    bank = filterbank(n_fft, n_mels, case["rate"])
    offset = (n_fft - win) // 2
    values = np.zeros((frames, n_mels))
    for t in range(frames):
        frame = np.zeros(n_fft)
        piece = padded[t * hop + offset: t * hop + offset + win]
        frame[offset: offset + len(piece)] = piece * window[: len(piece)]
        power = np.abs(np.fft.fft(frame)[: n_fft // 2 + 1]) ** 2
        mel = bank @ power
        floor = case["logFloor"]
        values[t] = np.log(mel + floor) if case["additive"] else np.log(np.maximum(mel, floor))
    return values if case["frameMajor"] else values.T


def main():
    folder = sys.argv[1]
    audio = np.fromfile(os.path.join(folder, "audio.f32"), dtype="<f4").astype(np.float64)
    with open(os.path.join(folder, "cases.json")) as f:
        cases = json.load(f)
    for case in cases:
        log_mel(audio, case).astype("<f4").tofile(os.path.join(folder, case["name"] + ".f32"))


if __name__ == "__main__":
    main()
