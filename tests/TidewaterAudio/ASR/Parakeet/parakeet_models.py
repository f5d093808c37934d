#!/usr/bin/python3
"""Writes a tiny Parakeet model set with the real inputs and outputs.

Usage: parakeet_models.py OUTPUT_FOLDER

The four bundles have random weights and the feature names and shapes the
transcriber uses: Preprocessor (audio_signal [1, 240000], audio_length [1] ->
mel [1, 16, 1875], mel_length [1]), Encoder (mel, mel_length -> encoder
[1, 1024, 188], encoder_length [1]), Decoder (targets [1, 1], target_length
[1], h_in and c_in [2, 1, 640] -> decoder [1, 640, 1], h_out, c_out) and
JointDecisionv3 (encoder_step [1, 1024, 1], decoder_step [1, 640, 1] ->
token_id, token_prob, duration [1, 1, 1]), and the vocabulary of 8192 pieces.
"""

import json
import os
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "Platform", "CoreML"))
from mil_cases import Program  # noqa: E402

RNG = np.random.default_rng(8192)
VOCABULARY = 8192
HIDDEN = 1024
MELS = 16


def randn(*shape, scale=1.0):
    return (RNG.standard_normal(shape) * scale).astype(np.float32)


def zeros(shape, dtype=np.float32):
    return np.zeros(shape, dtype)


def write(folder, name, program):
    bundle = os.path.join(folder, name)
    os.makedirs(os.path.join(bundle, "weights"), exist_ok=True)
    with open(os.path.join(bundle, "model.mil"), "w") as f:
        f.write(program.text())
    with open(os.path.join(bundle, "weights", "weight.bin"), "wb") as f:
        f.write(program.weights.data)
    open(os.path.join(bundle, "coremldata.bin"), "wb").close()


def preprocessor():
    p = Program()
    audio = p.input("audio_signal", zeros((1, 240000)))
    length = p.input("audio_length", zeros((1,), np.int32), "int32")
    frames = p.op("reshape", zeros((1, 1875, 128)), "fp32", x=audio, shape=[1, 1875, 128])
    projected = p.op("linear", zeros((1, 1875, MELS)), "fp32", x=frames,
                     weight=p.const(randn(MELS, 128, scale=0.5), "fp32", blob=True))
    mel = p.op("transpose", zeros((1, MELS, 1875)), "fp32", _name="mel", x=projected, perm=[0, 2, 1])
    mel_length = p.op("floor_div", zeros((1,), np.int32), "int32", _name="mel_length", x=length, y=128)
    p.output(mel)
    p.output(mel_length)
    return p


def encoder():
    p = Program()
    mel = p.input("mel", zeros((1, MELS, 1875)))
    mel_length = p.input("mel_length", zeros((1,), np.int32), "int32")
    conv = p.op("conv", zeros((1, HIDDEN, 188)), "fp32", x=mel, weight=p.const(randn(HIDDEN, MELS, 10, scale=0.3),
                "fp32", blob=True), strides=[10], pad_type="custom", pad=[0, 5], dilations=[1], groups=1)
    encoded = p.op("tanh", zeros((1, HIDDEN, 188)), "fp32", _name="encoder", x=conv)
    rounded = p.op("add", zeros((1,), np.int32), "int32", x=mel_length, y=9)
    length = p.op("floor_div", zeros((1,), np.int32), "int32", _name="encoder_length", x=rounded, y=10)
    p.output(encoded)
    p.output(length)
    return p


def decoder():
    p = Program()
    targets = p.input("targets", zeros((1, 1), np.int32), "int32")
    p.input("target_length", zeros((1,), np.int32), "int32")
    h_in = p.input("h_in", zeros((2, 1, 640)))
    c_in = p.input("c_in", zeros((2, 1, 640)))
    token = p.op("cast", zeros((1, 1)), "fp32", x=targets, dtype="fp32")
    shaped = p.op("reshape", zeros((1, 1, 1)), "fp32", x=token, shape=[1, 1, 1])
    phase = p.op("mul", zeros((1, 1, 640)), "fp32", x=shaped, y=p.const(randn(1, 1, 640, scale=0.01), "fp32", blob=True))
    embedding = p.op("sin", zeros((1, 1, 640)), "fp32", x=phase)
    carried = p.op("mul", zeros((2, 1, 640)), "fp32", x=h_in, y=0.5)
    mixed = p.op("add", zeros((2, 1, 640)), "fp32", x=carried, y=embedding)
    h_out = p.op("tanh", zeros((2, 1, 640)), "fp32", _name="h_out", x=mixed)
    kept = p.op("mul", zeros((2, 1, 640)), "fp32", x=c_in, y=0.5)
    c_out = p.op("add", zeros((2, 1, 640)), "fp32", _name="c_out", x=kept, y=h_out)
    top = p.op("slice_by_index", zeros((1, 1, 640)), "fp32", x=h_out, begin=[1, 0, 0], end=[2, 1, 640])
    projection = p.op("transpose", zeros((1, 640, 1)), "fp32", _name="decoder", x=top, perm=[0, 2, 1])
    p.output(projection)
    p.output(h_out)
    p.output(c_out)
    return p


def joint():
    p = Program()
    encoder_step = p.input("encoder_step", zeros((1, HIDDEN, 1)))
    decoder_step = p.input("decoder_step", zeros((1, 640, 1)))
    enc = p.op("reshape", zeros((1, HIDDEN)), "fp32", x=encoder_step, shape=[1, HIDDEN])
    dec = p.op("reshape", zeros((1, 640)), "fp32", x=decoder_step, shape=[1, 640])
    a = p.op("linear", zeros((1, 64)), "fp32", x=enc, weight=p.const(randn(64, HIDDEN, scale=0.1), "fp32", blob=True))
    b = p.op("linear", zeros((1, 64)), "fp32", x=dec, weight=p.const(randn(64, 640, scale=0.1), "fp32", blob=True))
    hidden = p.op("tanh", zeros((1, 64)), "fp32", x=p.op("add", zeros((1, 64)), "fp32", x=a, y=b))
    bias = np.zeros(VOCABULARY + 1, np.float32)
    bias[VOCABULARY] = 4.0  # blanks dominate, as in speech with pauses
    logits = p.op("linear", zeros((1, VOCABULARY + 1)), "fp32", x=hidden,
                  weight=p.const(randn(VOCABULARY + 1, 64), "fp32", blob=True), bias=p.const(bias, "fp32", blob=True))
    probabilities = p.op("softmax", zeros((1, VOCABULARY + 1)), "fp32", x=logits, axis=-1)
    token = p.op("reduce_argmax", zeros((1, 1), np.int32), "int32", x=logits, axis=-1, keep_dims=True)
    best = p.op("reduce_max", zeros((1, 1)), "fp32", x=probabilities, axes=[-1], keep_dims=True)
    durations = p.op("linear", zeros((1, 5)), "fp32", x=hidden, weight=p.const(randn(5, 64), "fp32", blob=True))
    duration = p.op("reduce_argmax", zeros((1, 1), np.int32), "int32", x=durations, axis=-1, keep_dims=True)
    p.output(p.op("reshape", zeros((1, 1, 1), np.int32), "int32", _name="token_id", x=token, shape=[1, 1, 1]))
    p.output(p.op("reshape", zeros((1, 1, 1)), "fp32", _name="token_prob", x=best, shape=[1, 1, 1]))
    p.output(p.op("reshape", zeros((1, 1, 1), np.int32), "int32", _name="duration", x=duration, shape=[1, 1, 1]))
    return p


def vocabulary():
    letters = "abcdefghijklmnopqrstuvwxyz"
    pieces = []
    for i in range(VOCABULARY):
        word = letters[i % 26] + letters[(i // 26) % 26]
        pieces.append(("\u2581" + word) if i % 3 == 0 else word)
    return pieces


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    write(folder, "Preprocessor.mlmodelc", preprocessor())
    write(folder, "Encoder.mlmodelc", encoder())
    write(folder, "Decoder.mlmodelc", decoder())
    write(folder, "JointDecisionv3.mlmodelc", joint())
    with open(os.path.join(folder, "parakeet_vocab.json"), "w") as f:
        json.dump(vocabulary(), f)


if __name__ == "__main__":
    main()
