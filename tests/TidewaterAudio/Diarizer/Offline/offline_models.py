#!/usr/bin/python3
"""Writes a tiny offline-diarizer model set with the real feature names.

Usage: offline_models.py OUTPUT_FOLDER

Segmentation.mlmodelc: audio [B, 1, 160000] -> segments [B, 589, 7]. Each
frame's score rises with the mean square of the 4652 samples around it
(stride 271),
so silence is class 0, soft sound class 1 (slot 0) and loud sound class 2
(slot 1).
FBank.mlmodelc: audio [1, 1, 160000] -> fbank_features [1, 589, 2], the
frame energy e as (20 e, 1 - 8 e).
Embedding.mlmodelc: fbank_features [1, 589, 2], weights [1, 589] ->
embedding [1, 256], the weighted mean feature through a random 256 x 2 map.
PldaRho.mlmodelc: embeddings [B, 256] -> rho [B, 128], a random linear map.
plda-parameters.json: psi, 128 positive values, as tensors.psi.data_base64.
reference.json: the random maps and psi, for numpy references.
"""

import base64
import json
import os
import re
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "Platform", "CoreML"))
from mil_cases import Program  # noqa: E402

RNG = np.random.default_rng(27)
SAMPLES = 160000
FRAMES = 589
KERNEL = 652
STRIDE = 271


def zeros(*shape):
    return np.zeros(shape, np.float32)


def write(folder, name, program, batched=False):
    bundle = os.path.join(folder, name)
    os.makedirs(os.path.join(bundle, "weights"), exist_ok=True)
    text = program.text()
    if batched:
        # The leading dimension of every data tensor becomes a free batch size.
        text = re.sub(r"tensor<fp32, \[1, ", "tensor<fp32, [B, ", text)
    with open(os.path.join(bundle, "model.mil"), "w") as f:
        f.write(text)
    with open(os.path.join(bundle, "weights", "weight.bin"), "wb") as f:
        f.write(program.weights.data)
    with open(os.path.join(bundle, "coremldata.bin"), "wb") as f:
        f.write(b"compiled model metadata")


def frame_energy(p, audio, smoothing=0):
    """Mean square per frame; `smoothing` samples of padding on each side widen the frame's reach."""
    squares = p.op("mul", zeros(1, 1, SAMPLES), "fp32", x=audio, y=audio)
    energy = p.op("avg_pool", zeros(1, 1, FRAMES), "fp32", x=squares, kernel_sizes=[KERNEL + 2 * smoothing],
                  strides=[STRIDE], pad_type="custom", pad=[smoothing, smoothing], exclude_padding_from_average=True,
                  ceil_mode=False)
    return p.op("transpose", zeros(1, FRAMES, 1), "fp32", x=energy, perm=[0, 2, 1])


def segmentation():
    p = Program()
    audio = p.input("audio", zeros(1, 1, SAMPLES))
    # Smoothed over about 0.3 s so that the short pauses inside speech stay speech.
    energy = frame_energy(p, audio, smoothing=2000)
    # Lines in e whose upper envelope switches class at e = 0.002 and e = 0.05.
    slopes = np.array([[0], [100], [1000], [0], [0], [0], [0]], np.float32)
    intercepts = np.array([0, -0.2, -45.2, -100, -100, -100, -100], np.float32)
    p.output(p.op("linear", zeros(1, FRAMES, 7), "fp32", _name="segments", x=energy,
                  weight=p.const(slopes, "fp32", blob=True), bias=p.const(intercepts, "fp32", blob=True)))
    return p


def fbank():
    p = Program()
    audio = p.input("audio", zeros(1, 1, SAMPLES))
    energy = frame_energy(p, audio)
    p.output(p.op("linear", zeros(1, FRAMES, 2), "fp32", _name="fbank_features", x=energy,
                  weight=p.const(np.array([[20], [-8]], np.float32), "fp32", blob=True),
                  bias=p.const(np.array([0, 1], np.float32), "fp32", blob=True)))
    return p


def embedding(projection):
    p = Program()
    features = p.input("fbank_features", zeros(1, FRAMES, 2))
    weights = p.input("weights", zeros(1, FRAMES))
    column = p.op("reshape", zeros(1, FRAMES, 1), "fp32", x=weights, shape=[1, FRAMES, 1])
    weighted = p.op("mul", zeros(1, FRAMES, 2), "fp32", x=features, y=column)
    total = p.op("reduce_sum", zeros(1, 2), "fp32", x=weighted, axes=[1], keep_dims=False)
    mass = p.op("reduce_sum", zeros(1, 1), "fp32", x=weights, axes=[1], keep_dims=True)
    guarded = p.op("add", zeros(1, 1), "fp32", x=mass, y=1e-6)
    mean = p.op("real_div", zeros(1, 2), "fp32", x=total, y=guarded)
    p.output(p.op("linear", zeros(1, 256), "fp32", _name="embedding", x=mean,
                  weight=p.const(projection, "fp32", blob=True)))
    return p


def plda(projection):
    p = Program()
    embeddings = p.input("embeddings", zeros(1, 256))
    p.output(p.op("linear", zeros(1, 128), "fp32", _name="rho", x=embeddings,
                  weight=p.const(projection, "fp32", blob=True)))
    return p


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    embedding_map = RNG.standard_normal((256, 2)).astype(np.float32)
    plda_map = (RNG.standard_normal((128, 256)) / 2).astype(np.float32)
    psi = RNG.uniform(1.0, 4.0, 128).astype(np.float32)
    write(folder, "Segmentation.mlmodelc", segmentation(), batched=True)
    write(folder, "FBank.mlmodelc", fbank())
    write(folder, "Embedding.mlmodelc", embedding(embedding_map))
    write(folder, "PldaRho.mlmodelc", plda(plda_map), batched=True)
    encoded = base64.b64encode(psi.astype("<f4").tobytes()).decode()
    with open(os.path.join(folder, "plda-parameters.json"), "w") as f:
        json.dump({"tensors": {"psi": {"data_base64": encoded, "shape": [128]}}, "format": "tiny"}, f)
    with open(os.path.join(folder, "reference.json"), "w") as f:
        json.dump({"embedding": embedding_map.tolist(), "plda": plda_map.tolist(), "psi": psi.tolist()}, f)


if __name__ == "__main__":
    main()
