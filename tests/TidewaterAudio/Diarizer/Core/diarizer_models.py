#!/usr/bin/python3
"""Writes a tiny online-diarizer model pair with the real inputs and outputs.

Usage: diarizer_models.py OUTPUT_FOLDER

pyannote_segmentation.mlmodelc: audio [1, 1, 160000] -> segments [1, 589, 7].
Frame f is the 270 samples from f * 270; its class is 1 (local speaker 0)
where the frame energy, smoothed over 15 frames, is above 1e-5, else 0 (no
one); the other classes never win.

wespeaker_v2.mlmodelc: waveform [3, 160000], mask [3, 589] -> embedding
[3, 256]. Row 0 is the unit vector (cos a, sin a, 0, ...) with a = 0.6 times
the log of the mean frame energy under mask row 0, so voices of different
loudness point in different directions and one voice keeps its direction.
"""

import os
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "Platform", "CoreML"))
from mil_cases import Program  # noqa: E402

FRAMES = 589
HOP = 270
SPEECH_ENERGY = 1e-5


def zeros(shape):
    return np.zeros(shape, np.float32)


def write(folder, name, program):
    bundle = os.path.join(folder, name)
    os.makedirs(os.path.join(bundle, "weights"), exist_ok=True)
    with open(os.path.join(bundle, "model.mil"), "w") as f:
        f.write(program.text())
    with open(os.path.join(bundle, "weights", "weight.bin"), "wb") as f:
        f.write(program.weights.data)
    open(os.path.join(bundle, "coremldata.bin"), "wb").close()


def frame_energy(p, samples, row_begin):
    """Mean square of each 270-sample frame of one row: [FRAMES]."""
    window = p.op("slice_by_index", zeros((1, FRAMES * HOP)), "fp32", x=samples,
                  begin=row_begin + [0], end=[v + 1 for v in row_begin] + [FRAMES * HOP])
    frames = p.op("reshape", zeros((FRAMES, HOP)), "fp32", x=window, shape=[FRAMES, HOP])
    squares = p.op("square", zeros((FRAMES, HOP)), "fp32", x=frames)
    return p.op("reduce_mean", zeros((FRAMES,)), "fp32", x=squares, axes=[1], keep_dims=False)


def segmentation():
    p = Program()
    audio = p.input("audio", zeros((1, 1, 160000)))
    flat = p.op("reshape", zeros((1, 160000)), "fp32", x=audio, shape=[1, 160000])
    energy = frame_energy(p, flat, [0])
    shaped = p.op("reshape", zeros((1, 1, FRAMES)), "fp32", x=energy, shape=[1, 1, FRAMES])
    smooth = p.op("avg_pool", zeros((1, 1, FRAMES)), "fp32", x=shaped, kernel_sizes=[15], strides=[1],
                  pad_type="custom", pad=[7, 7], exclude_padding_from_average=True, ceil_mode=False)
    lifted = p.op("add", zeros((1, 1, FRAMES)), "fp32", x=smooth, y=1e-12)
    logs = p.op("log", zeros((1, 1, FRAMES)), "fp32", x=lifted)
    speech = p.op("sub", zeros((1, 1, FRAMES)), "fp32", x=logs, y=float(np.log(SPEECH_ENERGY)))
    nobody = p.const(zeros((1, 1, FRAMES)), "fp32", blob=True)
    others = p.const(np.full((1, 5, FRAMES), -100.0, np.float32), "fp32", blob=True)
    scores = p.op("concat", zeros((1, 7, FRAMES)), "fp32", values=(nobody, speech, others), axis=1)
    p.output(p.op("transpose", zeros((1, FRAMES, 7)), "fp32", _name="segments", x=scores, perm=[0, 2, 1]))
    return p


def embedding():
    p = Program()
    waveform = p.input("waveform", zeros((3, 160000)))
    mask = p.input("mask", zeros((3, FRAMES)))
    energy = frame_energy(p, waveform, [0])
    row = p.op("slice_by_index", zeros((1, FRAMES)), "fp32", x=mask, begin=[0, 0], end=[1, FRAMES])
    weights = p.op("reshape", zeros((FRAMES,)), "fp32", x=row, shape=[FRAMES])
    weighted = p.op("mul", zeros((FRAMES,)), "fp32", x=energy, y=weights)
    total = p.op("reduce_sum", zeros((1,)), "fp32", x=weighted, axes=[0], keep_dims=True)
    count = p.op("reduce_sum", zeros((1,)), "fp32", x=weights, axes=[0], keep_dims=True)
    counted = p.op("add", zeros((1,)), "fp32", x=count, y=1e-6)
    mean = p.op("real_div", zeros((1,)), "fp32", x=total, y=counted)
    lifted = p.op("add", zeros((1,)), "fp32", x=mean, y=1e-12)
    angle = p.op("mul", zeros((1,)), "fp32", x=p.op("log", zeros((1,)), "fp32", x=lifted), y=0.6)
    cosine = p.op("cos", zeros((1,)), "fp32", x=angle)
    sine = p.op("sin", zeros((1,)), "fp32", x=angle)
    rest = p.const(zeros((766,)), "fp32", blob=True)
    flat = p.op("concat", zeros((768,)), "fp32", values=(cosine, sine, rest), axis=0)
    p.output(p.op("reshape", zeros((3, 256)), "fp32", _name="embedding", x=flat, shape=[3, 256]))
    return p


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    write(folder, "pyannote_segmentation.mlmodelc", segmentation())
    write(folder, "wespeaker_v2.mlmodelc", embedding())


if __name__ == "__main__":
    main()
