#!/usr/bin/python3
"""Writes a small Sortformer.mlmodelc with the real model's inputs and outputs.

Usage: sortformer_model.py OUTPUT_FOLDER

The program keeps the contract the diarizer relies on: the chunk's mel
frames [1, 112, 128] become 14 encoder embeddings of 512 (mean of each 8
frames, then a random linear layer), their valid count is the chunk length
over 8 rounded up, and the speaker predictions [1, 242, 4] are a random
layer over the valid cache rows, the valid FIFO rows and the chunk's
embeddings, packed in that order. The bundle folder also holds one case
(inputs and numpy's outputs) for checking a single call.
"""

import os
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "Platform", "CoreML"))
from mil_cases import Program  # noqa: E402

RNG = np.random.default_rng(7312)
CACHE, FIFO, CHUNK, MELS, WIDTH, SPEAKERS = 188, 40, 112, 128, 512, 4
ROWS = CACHE + FIFO + CHUNK // 8


def f32(x):
    return np.asarray(x, dtype=np.float32)


def reference(w, chunk, chunk_length, cache, cache_length, fifo, fifo_length):
    embeddings = chunk.reshape(1, CHUNK // 8, 8, MELS).mean(axis=2) @ w["embed"].T + w["embed_bias"]
    rows = np.arange(ROWS)
    index = np.where(rows < cache_length, rows,
                     np.where(rows < cache_length + fifo_length, CACHE + rows - cache_length,
                              CACHE + FIFO + rows - cache_length - fifo_length))
    index = np.minimum(index, ROWS - 1)
    packed = np.concatenate([cache, fifo, embeddings], axis=1)[:, index, :]
    predictions = 1.0 / (1.0 + np.exp(-(packed @ w["speakers"].T + w["speakers_bias"])))
    return f32(embeddings), np.array([(chunk_length + 7) // 8], np.int32), f32(predictions), index


def main(folder):
    w = {
        "embed": f32(RNG.standard_normal((WIDTH, MELS)) * 0.05),
        "embed_bias": f32(RNG.standard_normal(WIDTH) * 0.1),
        "speakers": f32(RNG.standard_normal((SPEAKERS, WIDTH)) * 0.1),
        "speakers_bias": f32(RNG.standard_normal(SPEAKERS)),
    }
    p = Program()
    chunk = p.input("chunk", f32(RNG.standard_normal((1, CHUNK, MELS))))
    chunk_lengths = p.input("chunk_lengths", np.array([104], np.int32), "int32")
    cache = p.input("spkcache", f32(RNG.standard_normal((1, CACHE, WIDTH))))
    cache_lengths = p.input("spkcache_lengths", np.array([5], np.int32), "int32")
    fifo = p.input("fifo", f32(RNG.standard_normal((1, FIFO, WIDTH))))
    fifo_lengths = p.input("fifo_lengths", np.array([3], np.int32), "int32")
    embeddings, valid, predictions, index = reference(w, chunk.value, 104, cache.value, 5, fifo.value, 3)

    frames = p.op("reshape", chunk.value.reshape(1, CHUNK // 8, 8, MELS), "fp32", x=chunk, shape=[1, CHUNK // 8, 8, MELS])
    pooled = p.op("reduce_mean", frames.value.mean(axis=2), "fp32", x=frames, axes=[2], keep_dims=False)
    embs = p.op("linear", embeddings, "fp32", _name="chunk_pre_encoder_embs_out", x=pooled,
                weight=p.const(w["embed"], "fp32", blob=True), bias=p.const(w["embed_bias"], "fp32", blob=True))
    rounded = p.op("add", valid * 8, "int32", x=chunk_lengths, y=7)
    lengths = p.op("floor_div", valid, "int32", _name="chunk_pre_encoder_lengths_out", x=rounded, y=8)

    rows = p.op("range_1d", np.arange(ROWS, dtype=np.int32), "int32", start=0, end=ROWS, step=1)
    memory = p.op("add", np.array([8], np.int32), "int32", x=cache_lengths, y=fifo_lengths)
    in_cache = p.op("less", np.zeros(ROWS, bool), "bool", x=rows, y=cache_lengths)
    in_fifo = p.op("less", np.zeros(ROWS, bool), "bool", x=rows, y=memory)
    from_cache_end = p.op("sub", np.zeros(ROWS, np.int32), "int32", x=rows, y=cache_lengths)
    fifo_index = p.op("add", np.zeros(ROWS, np.int32), "int32", x=from_cache_end, y=CACHE)
    from_memory_end = p.op("sub", np.zeros(ROWS, np.int32), "int32", x=rows, y=memory)
    chunk_index = p.op("add", np.zeros(ROWS, np.int32), "int32", x=from_memory_end, y=CACHE + FIFO)
    outside_cache = p.op("select", np.zeros(ROWS, np.int32), "int32", cond=in_fifo, a=fifo_index, b=chunk_index)
    chosen = p.op("select", np.zeros(ROWS, np.int32), "int32", cond=in_cache, a=rows, b=outside_cache)
    index_var = p.op("minimum", index.astype(np.int32), "int32", x=chosen, y=ROWS - 1)
    joined = p.op("concat", np.zeros((1, ROWS, WIDTH), np.float32), "fp32", values=(cache, fifo, embs), axis=1,
                  interleave=False)
    packed = p.op("gather", np.zeros((1, ROWS, WIDTH), np.float32), "fp32", x=joined, indices=index_var, axis=1)
    logits = p.op("linear", np.zeros((1, ROWS, SPEAKERS), np.float32), "fp32", x=packed,
                  weight=p.const(w["speakers"], "fp32", blob=True), bias=p.const(w["speakers_bias"], "fp32", blob=True))
    preds = p.op("sigmoid", predictions, "fp32", _name="speaker_preds_out", x=logits)
    p.output(preds, atol=1e-5, rtol=1e-4)
    p.output(embs, atol=1e-5, rtol=1e-4)
    p.output(lengths)
    p.write(os.path.join(folder, "Sortformer.mlmodelc"))


if __name__ == "__main__":
    main(sys.argv[1])
