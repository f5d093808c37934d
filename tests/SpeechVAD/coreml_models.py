#!/usr/bin/python3
"""Writes small compiled models with the real speech models' inputs and outputs.

Usage: coreml_models.py KIND OUTPUT_FOLDER [OUTPUT_NAME]

KIND is one of:
- sortformer: Sortformer.mlmodelc. The chunk's mel frames [1, 112, 128]
  become 14 encoder embeddings of 512 (mean of each 8 frames, then a random
  linear layer), their valid count is the chunk length over 8 rounded up,
  and the speaker predictions [1, 242, 4] are a random layer over the valid
  cache rows, the valid FIFO rows and the chunk's embeddings, packed in
  that order. The bundle also holds one case (inputs and numpy's outputs).
- firered: fireredvad.mlmodelc. "features" [1, T, 80] for any T to one
  probability per frame: the logistic of half the frame's mean log-mel
  value less 2, so silence scores near 0 and speech near 1. OUTPUT_NAME
  renames the output, for a bundle that lacks "probabilities".
- silero: silero_vad.mlmodelc. 16-bit "audio" [1, 1, 576], "h" and "c"
  [1, 1, 128] through random layers to "h_out", "c_out" and "probability";
  beside it three chunks and numpy's probabilities for them in order.
- wespeaker: wespeaker.mlmodelc. 16-bit "mel" [1, F, 80] for any F to
  "embedding" [1, 256], a random layer over the mean squared frame; beside
  it the layer's weights.
"""

import os
import re
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "Platform", "CoreML"))
from mil_cases import Program  # noqa: E402

RNG = np.random.default_rng(7312)
# Frames of the nominal shape a program of open length is written for.
NOMINAL = 997


def f32(x):
    return np.asarray(x, dtype=np.float32)


def f16(x):
    return np.asarray(x, dtype=np.float16).astype(np.float32)


def sigmoid(x):
    return 1.0 / (1.0 + np.exp(-x))


def write_open_length(p, bundle):
    """The program with its nominal frame count left open in every declaration."""
    p.write(bundle)
    path = os.path.join(bundle, "model.mil")
    with open(path) as f:
        text = re.sub(rf"\[1, {NOMINAL}, ", "[1, is0, ", f.read())
    with open(path, "w") as f:
        f.write(text)


def sortformer(folder):
    cache_rows, fifo_rows, chunk_rows, mels, width, speakers = 188, 40, 112, 128, 512, 4
    rows = cache_rows + fifo_rows + chunk_rows // 8
    w = {
        "embed": f32(RNG.standard_normal((width, mels)) * 0.05),
        "embed_bias": f32(RNG.standard_normal(width) * 0.1),
        "speakers": f32(RNG.standard_normal((speakers, width)) * 0.1),
        "speakers_bias": f32(RNG.standard_normal(speakers)),
    }
    p = Program()
    chunk = p.input("chunk", f32(RNG.standard_normal((1, chunk_rows, mels))))
    chunk_lengths = p.input("chunk_lengths", np.array([104], np.int32), "int32")
    cache = p.input("spkcache", f32(RNG.standard_normal((1, cache_rows, width))))
    cache_lengths = p.input("spkcache_lengths", np.array([5], np.int32), "int32")
    fifo = p.input("fifo", f32(RNG.standard_normal((1, fifo_rows, width))))
    fifo_lengths = p.input("fifo_lengths", np.array([3], np.int32), "int32")

    embeddings = chunk.value.reshape(1, chunk_rows // 8, 8, mels).mean(axis=2) @ w["embed"].T + w["embed_bias"]
    valid = np.array([(104 + 7) // 8], np.int32)
    r = np.arange(rows)
    index = np.where(r < 5, r, np.where(r < 8, cache_rows + r - 5, cache_rows + fifo_rows + r - 8))
    index = np.minimum(index, rows - 1)
    packed_value = np.concatenate([cache.value, fifo.value, embeddings], axis=1)[:, index, :]
    predictions = f32(sigmoid(packed_value @ w["speakers"].T + w["speakers_bias"]))

    frames = p.op("reshape", chunk.value.reshape(1, chunk_rows // 8, 8, mels), "fp32", x=chunk,
                  shape=[1, chunk_rows // 8, 8, mels])
    pooled = p.op("reduce_mean", frames.value.mean(axis=2), "fp32", x=frames, axes=[2], keep_dims=False)
    embs = p.op("linear", f32(embeddings), "fp32", _name="chunk_pre_encoder_embs_out", x=pooled,
                weight=p.const(w["embed"], "fp32", blob=True), bias=p.const(w["embed_bias"], "fp32", blob=True))
    rounded = p.op("add", valid * 8, "int32", x=chunk_lengths, y=7)
    lengths = p.op("floor_div", valid, "int32", _name="chunk_pre_encoder_lengths_out", x=rounded, y=8)

    zeros_int = np.zeros(rows, np.int32)
    row = p.op("range_1d", r.astype(np.int32), "int32", start=0, end=rows, step=1)
    memory = p.op("add", np.array([8], np.int32), "int32", x=cache_lengths, y=fifo_lengths)
    in_cache = p.op("less", np.zeros(rows, bool), "bool", x=row, y=cache_lengths)
    in_fifo = p.op("less", np.zeros(rows, bool), "bool", x=row, y=memory)
    past_cache = p.op("sub", zeros_int, "int32", x=row, y=cache_lengths)
    fifo_index = p.op("add", zeros_int, "int32", x=past_cache, y=cache_rows)
    past_memory = p.op("sub", zeros_int, "int32", x=row, y=memory)
    chunk_index = p.op("add", zeros_int, "int32", x=past_memory, y=cache_rows + fifo_rows)
    outside_cache = p.op("select", zeros_int, "int32", cond=in_fifo, a=fifo_index, b=chunk_index)
    chosen = p.op("select", zeros_int, "int32", cond=in_cache, a=row, b=outside_cache)
    gathered = p.op("minimum", index.astype(np.int32), "int32", x=chosen, y=rows - 1)
    joined = p.op("concat", np.zeros((1, rows, width), np.float32), "fp32", values=(cache, fifo, embs), axis=1,
                  interleave=False)
    packed = p.op("gather", packed_value, "fp32", x=joined, indices=gathered, axis=1)
    logits = p.op("linear", predictions, "fp32", x=packed,
                  weight=p.const(w["speakers"], "fp32", blob=True), bias=p.const(w["speakers_bias"], "fp32", blob=True))
    preds = p.op("sigmoid", predictions, "fp32", _name="speaker_preds_out", x=logits)
    p.output(preds, atol=1e-5, rtol=1e-4)
    p.output(embs, atol=1e-5, rtol=1e-4)
    p.output(lengths)
    p.write(os.path.join(folder, "Sortformer.mlmodelc"))


def firered(folder, output_name="probabilities"):
    p = Program()
    features = p.input("features", np.zeros((1, NOMINAL, 80), np.float32))
    weight = p.const(np.full((1, 80), 0.5 / 80, np.float32), "fp32", blob=True)
    bias = p.const(np.array([-2.0], np.float32), "fp32", blob=True)
    logits = p.op("linear", np.zeros((1, NOMINAL, 1), np.float32), "fp32", x=features, weight=weight, bias=bias)
    p.output(p.op("sigmoid", np.zeros((1, NOMINAL, 1), np.float32), "fp32", _name=output_name, x=logits))
    write_open_length(p, os.path.join(folder, "fireredvad.mlmodelc"))


def silero_step(w, audio, h, c):
    drive = f16(audio).reshape(1, 576) @ w["audio"].T + w["bias"]
    new_h = np.tanh(drive + f16(h).reshape(1, 128) @ w["hidden"].T)
    new_c = 0.5 * f16(c).reshape(1, 128) + sigmoid(drive)
    probability = sigmoid(new_h @ w["out"].T)
    return f16(new_h).reshape(1, 1, 128), f16(new_c).reshape(1, 1, 128), f16(probability)


def silero(folder):
    w = {
        "audio": f32(RNG.standard_normal((128, 576)) * 0.05),
        "bias": f32(RNG.standard_normal(128) * 0.1),
        "hidden": f32(RNG.standard_normal((128, 128)) * 0.1),
        "out": f32(RNG.standard_normal((1, 128))),
    }
    p = Program()
    audio = p.input("audio", np.zeros((1, 1, 576)), "fp16")
    h = p.input("h", np.zeros((1, 1, 128)), "fp16")
    c = p.input("c", np.zeros((1, 1, 128)), "fp16")
    zeros = np.zeros((1, 128), np.float32)
    flat = p.op("reshape", np.zeros((1, 576), np.float32), "fp16", x=audio, shape=[1, 576])
    wide = p.op("cast", np.zeros((1, 576), np.float32), "fp32", x=flat, dtype="fp32")
    drive = p.op("linear", zeros, "fp32", x=wide, weight=p.const(w["audio"], "fp32", blob=True),
                 bias=p.const(w["bias"], "fp32", blob=True))
    h_flat = p.op("cast", zeros, "fp32", x=p.op("reshape", zeros, "fp16", x=h, shape=[1, 128]), dtype="fp32")
    c_flat = p.op("cast", zeros, "fp32", x=p.op("reshape", zeros, "fp16", x=c, shape=[1, 128]), dtype="fp32")
    recurrent = p.op("linear", zeros, "fp32", x=h_flat, weight=p.const(w["hidden"], "fp32", blob=True))
    new_h = p.op("tanh", zeros, "fp32", x=p.op("add", zeros, "fp32", x=drive, y=recurrent))
    half = p.op("mul", zeros, "fp32", x=c_flat, y=0.5)
    new_c = p.op("add", zeros, "fp32", x=half, y=p.op("sigmoid", zeros, "fp32", x=drive))
    score = p.op("linear", np.zeros((1, 1), np.float32), "fp32", x=new_h, weight=p.const(w["out"], "fp32", blob=True))
    probability = p.op("cast", np.zeros((1, 1), np.float32), "fp16", _name="probability",
                       x=p.op("sigmoid", np.zeros((1, 1), np.float32), "fp32", x=score), dtype="fp16")
    for name, value in (("h_out", new_h), ("c_out", new_c)):
        shaped = p.op("reshape", np.zeros((1, 1, 128), np.float32), "fp32", x=value, shape=[1, 1, 128])
        p.output(p.op("cast", np.zeros((1, 1, 128), np.float32), "fp16", _name=name, x=shaped, dtype="fp16"))
    p.output(probability)
    p.write(os.path.join(folder, "silero_vad.mlmodelc"))

    # Three chunks in order, each after the 64 samples before it.
    chunks = f32(RNG.uniform(-0.5, 0.5, (3, 512)))
    context, state_h, state_c, expected = np.zeros(64, np.float32), np.zeros((1, 1, 128)), np.zeros((1, 1, 128)), []
    for chunk in chunks:
        state_h, state_c, probability = silero_step(w, np.concatenate([context, chunk]), state_h, state_c)
        expected.append(probability.item())
        context = chunk[-64:]
    chunks.tofile(os.path.join(folder, "silero_chunks.bin"))
    f32(expected).tofile(os.path.join(folder, "silero_expected.bin"))


def wespeaker(folder):
    weight = f32(RNG.standard_normal((256, 80)) * 0.1)
    p = Program()
    mel = p.input("mel", np.zeros((1, NOMINAL, 80)), "fp16")
    wide = p.op("cast", np.zeros((1, NOMINAL, 80), np.float32), "fp32", x=mel, dtype="fp32")
    # The features have their mean over time removed, so their squares carry the signal.
    squared = p.op("mul", np.zeros((1, NOMINAL, 80), np.float32), "fp32", x=wide, y=wide)
    mean = p.op("reduce_mean", np.zeros((1, 80), np.float32), "fp32", x=squared, axes=[1], keep_dims=False)
    embedding = p.op("linear", np.zeros((1, 256), np.float32), "fp32", x=mean, weight=p.const(weight, "fp32", blob=True))
    p.output(p.op("cast", np.zeros((1, 256), np.float32), "fp16", _name="embedding", x=embedding, dtype="fp16"))
    write_open_length(p, os.path.join(folder, "wespeaker.mlmodelc"))
    weight.tofile(os.path.join(folder, "wespeaker_weight.bin"))


if __name__ == "__main__":
    kinds = {"sortformer": sortformer, "firered": firered, "silero": silero, "wespeaker": wespeaker}
    kinds[sys.argv[1]](sys.argv[2], *sys.argv[3:])
