#!/usr/bin/python3
"""Writes an offline-diarizer model set of full-size shapes with random weights.

Usage: offline_diarizer_models.py OUTPUT_FOLDER

Segmentation.mlmodelc: audio [B, 1, 160000] -> segments [B, 589, 7], shaped
like the pyannote network: a SincNet-style front end (80 filters of 251
taps at stride 10, then two 60-channel convolutions of 5 taps, each block
max-pooled by 3) and four bidirectional LSTM layers of 128 per direction,
two linear layers of 128 and the 7-class head.
FBank.mlmodelc: audio [1, 1, 160000] -> fbank_features [1, 998, 80], a
25 ms / 10 ms framed 80-band projection with a log.
Embedding.mlmodelc: fbank_features [1, 998, 80], weights [1, 589] ->
embedding [1, 256]: a ResNet-style 2-D convolution stack (32 to 256
channels, each width a few 3 x 3 layers) with weighted mean pooling.
PldaRho.mlmodelc: embeddings [B, 256] -> rho [B, 128].
Only the shapes and the amount of work matter; nothing is checked.
"""

import base64
import json
import os
import re
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "Platform", "CoreML"))
from mil_cases import Program  # noqa: E402

RNG = np.random.default_rng(11)
SAMPLES, FRAMES, HIDDEN = 160000, 589, 128


def z(*shape):
    return np.zeros(shape, np.float32)


def w(p, *shape, s=0.05):
    return p.const((RNG.standard_normal(shape) * s).astype(np.float32), "fp32", blob=True)


def write(folder, name, program, batched=False):
    bundle = os.path.join(folder, name)
    os.makedirs(os.path.join(bundle, "weights"), exist_ok=True)
    text = program.text()
    if batched:
        text = re.sub(r"tensor<fp32, \[1, ", "tensor<fp32, [B, ", text)
        text = re.sub(r"tensor<fp32, \[589, 1, ", "tensor<fp32, [589, B, ", text)
    with open(os.path.join(bundle, "model.mil"), "w") as f:
        f.write(text)
    with open(os.path.join(bundle, "weights", "weight.bin"), "wb") as f:
        f.write(program.weights.data)
    with open(os.path.join(bundle, "coremldata.bin"), "wb") as f:
        f.write(b"compiled model metadata")


def conv1d(p, x, shape, weight, stride=1):
    return p.op("conv", z(*shape), "fp32", x=x, weight=weight, strides=[stride], pad_type="valid", pad=[0, 0],
                dilations=[1], groups=1)


def pool3(p, x, shape):
    return p.op("max_pool", z(*shape), "fp32", x=x, kernel_sizes=[3], strides=[3], pad_type="valid", pad=[0, 0],
                ceil_mode=False)


def segmentation():
    p = Program()
    audio = p.input("audio", z(1, 1, SAMPLES))
    h = p.op("abs", z(1, 80, 15975), "fp32", x=conv1d(p, audio, (1, 80, 15975), w(p, 80, 1, 251), stride=10))
    h = pool3(p, h, (1, 80, 5325))
    h = p.op("leaky_relu", z(1, 60, 5321), "fp32", x=conv1d(p, h, (1, 60, 5321), w(p, 60, 80, 5)), alpha=0.01)
    h = pool3(p, h, (1, 60, 1773))
    h = p.op("leaky_relu", z(1, 60, 1769), "fp32", x=conv1d(p, h, (1, 60, 1769), w(p, 60, 60, 5)), alpha=0.01)
    h = pool3(p, h, (1, 60, FRAMES))
    # Time first for the recurrent layers: [589, B, 60].
    x = p.op("transpose", z(FRAMES, 1, 60), "fp32", x=h, perm=[2, 0, 1])
    # Zero initial states of [B, 256], made from the input so they follow the batch.
    first = p.op("slice_by_index", z(1, 60, 1), "fp32", x=h, begin=[0, 0, 0], end=[0, 60, 1],
                 end_mask=[True, False, False])
    first = p.op("reshape", z(1, 60), "fp32", x=first, shape=[-1, 60])
    zero = p.op("linear", z(1, 2 * HIDDEN), "fp32", x=first, weight=p.const(z(2 * HIDDEN, 60), "fp32", blob=True))
    width = 60
    for _ in range(4):
        outs = p.op("lstm", [z(FRAMES, 1, 2 * HIDDEN), z(1, 2 * HIDDEN), z(1, 2 * HIDDEN)], "fp32", x=x,
                    initial_h=zero, initial_c=zero, weight_ih=w(p, 4 * HIDDEN, width), weight_hh=w(p, 4 * HIDDEN, HIDDEN),
                    bias=w(p, 4 * HIDDEN), weight_ih_back=w(p, 4 * HIDDEN, width),
                    weight_hh_back=w(p, 4 * HIDDEN, HIDDEN), bias_back=w(p, 4 * HIDDEN), direction="bidirectional",
                    output_sequence=True, recurrent_activation="sigmoid", cell_activation="tanh", activation="tanh")
        x, width = outs[0], 2 * HIDDEN
    h = p.op("transpose", z(1, FRAMES, 2 * HIDDEN), "fp32", x=x, perm=[1, 0, 2])
    h = p.op("leaky_relu", z(1, FRAMES, 128), "fp32", x=p.op("linear", z(1, FRAMES, 128), "fp32", x=h,
             weight=w(p, 128, 256), bias=w(p, 128)), alpha=0.01)
    h = p.op("leaky_relu", z(1, FRAMES, 128), "fp32", x=p.op("linear", z(1, FRAMES, 128), "fp32", x=h,
             weight=w(p, 128, 128), bias=w(p, 128)), alpha=0.01)
    logits = p.op("linear", z(1, FRAMES, 7), "fp32", x=h, weight=w(p, 7, 128), bias=w(p, 7))
    p.output(p.op("softmax", z(1, FRAMES, 7), "fp32", _name="segments", x=logits, axis=-1))
    return p


def fbank():
    p = Program()
    audio = p.input("audio", z(1, 1, SAMPLES))
    bands = conv1d(p, audio, (1, 80, 998), w(p, 80, 1, 400), stride=160)
    power = p.op("add", z(1, 80, 998), "fp32", x=p.op("mul", z(1, 80, 998), "fp32", x=bands, y=bands), y=1e-6)
    logs = p.op("log", z(1, 80, 998), "fp32", x=power)
    p.output(p.op("transpose", z(1, 998, 80), "fp32", _name="fbank_features", x=logs, perm=[0, 2, 1]))
    return p


def conv2d(p, x, shape, channels_in, stride):
    y = p.op("conv", z(*shape), "fp32", x=x, weight=w(p, shape[1], channels_in, 3, 3), strides=[stride, stride],
             pad_type="custom", pad=[1, 1, 1, 1], dilations=[1, 1], groups=1)
    return p.op("relu", z(*shape), "fp32", x=y)


def embedding():
    p = Program()
    features = p.input("fbank_features", z(1, 998, 80))
    weights = p.input("weights", z(1, FRAMES))
    x = p.op("reshape", z(1, 1, 998, 80), "fp32", x=features, shape=[1, 1, 998, 80])
    shape, channels = (1, 32, 998, 80), 1
    x = conv2d(p, x, shape, channels, 1)
    channels = 32
    for width, repeats in ((32, 3), (64, 4), (128, 6), (256, 3)):
        for r in range(repeats):
            stride = 2 if r == 0 and width > 32 else 1
            shape = (1, width, (shape[2] + 1) // stride if stride == 2 else shape[2],
                     (shape[3] + 1) // stride if stride == 2 else shape[3])
            x = conv2d(p, x, shape, channels, stride)
            channels = width
    pooled = p.op("reduce_mean", z(1, 256), "fp32", x=x, axes=[2, 3], keep_dims=False)
    mass = p.op("reduce_mean", z(1, 1), "fp32", x=weights, axes=[1], keep_dims=True)
    scaled = p.op("mul", z(1, 256), "fp32", x=pooled, y=mass)
    p.output(p.op("linear", z(1, 256), "fp32", _name="embedding", x=scaled, weight=w(p, 256, 256), bias=w(p, 256)))
    return p


def plda():
    p = Program()
    embeddings = p.input("embeddings", z(1, 256))
    p.output(p.op("linear", z(1, 128), "fp32", _name="rho", x=embeddings, weight=w(p, 128, 256)))
    return p


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    write(folder, "Segmentation.mlmodelc", segmentation(), batched=True)
    write(folder, "FBank.mlmodelc", fbank())
    write(folder, "Embedding.mlmodelc", embedding())
    write(folder, "PldaRho.mlmodelc", plda(), batched=True)
    psi = RNG.uniform(1.0, 4.0, 128).astype("<f4")
    with open(os.path.join(folder, "plda-parameters.json"), "w") as f:
        json.dump({"tensors": {"psi": {"data_base64": base64.b64encode(psi.tobytes()).decode()}}}, f)


if __name__ == "__main__":
    main()
