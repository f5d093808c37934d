#!/usr/bin/python3
"""Writes a Parakeet-0.6B-shaped encoder with random fp16 weights.

Usage: parakeet_encoder.py OUTPUT_BUNDLE

Input mel [1, 128, 1501] (15 s), output encoder [1, 1024, 188]: a stride-8
convolutional subsampling, then 24 FastConformer-style layers of width 1024
(half feed-forward, 8-head self-attention, convolution module with GLU and a
depthwise kernel of 9, half feed-forward, layer norm). Only the shapes and
the amount of work matter; the weights are random and nothing is checked.
"""

import os
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "Platform", "CoreML"))
from mil_cases import Program  # noqa: E402

RNG = np.random.default_rng(600)
WIDTH, HEADS, LAYERS, FRAMES, MELS = 1024, 8, 24, 188, 128


def main():
    p = Program()
    mel = p.input("mel", np.zeros((1, MELS, 1501), np.float32))
    x = p.op("cast", np.zeros((1, MELS, 1501)), "fp16", x=mel, dtype="fp16")

    def w(*shape, s=0.02):
        return p.const(RNG.standard_normal(shape, dtype=np.float32) * s, "fp16", blob=True)

    def op(kind, result_shape, **arguments):
        return p.op(kind, np.zeros(result_shape, np.float32), "fp16", **arguments)

    def conv(x, out_shape, weight, stride, pad, groups=1):
        return op("conv", out_shape, x=x, weight=weight, strides=[stride], pad_type="custom", pad=[pad, pad],
                  dilations=[1], groups=groups)

    h = op("relu", (1, 256, 751), x=conv(x, (1, 256, 751), w(256, MELS, 3), 2, 1))
    h = conv(h, (1, 256, 376), w(256, 1, 3), 2, 1, groups=256)
    h = op("relu", (1, 256, 376), x=conv(h, (1, 256, 376), w(256, 256, 1), 1, 0))
    h = conv(h, (1, 256, 188), w(256, 1, 3), 2, 1, groups=256)
    h = op("relu", (1, 256, 188), x=conv(h, (1, 256, 188), w(256, 256, 1), 1, 0))
    h = op("transpose", (1, FRAMES, 256), x=h, perm=[0, 2, 1])
    h = op("linear", (1, FRAMES, WIDTH), x=h, weight=w(WIDTH, 256), bias=w(WIDTH))
    t = (1, FRAMES, WIDTH)
    head = WIDTH // HEADS

    def norm(x):
        return op("layer_norm", t, x=x, axes=[-1], gamma=p.const(np.ones(WIDTH, np.float32), "fp16", blob=True),
                  beta=p.const(np.zeros(WIDTH, np.float32), "fp16", blob=True), epsilon=1e-5)

    def half_ffn(x):
        inner = op("silu", (1, FRAMES, 4 * WIDTH), x=op("linear", (1, FRAMES, 4 * WIDTH), x=norm(x),
                                                         weight=w(4 * WIDTH, WIDTH), bias=w(4 * WIDTH)))
        out = op("linear", t, x=inner, weight=w(WIDTH, 4 * WIDTH), bias=w(WIDTH))
        return op("add", t, x=x, y=op("mul", t, x=out, y=p.const(np.float32(0.5), "fp16")))

    def heads(x):
        r = op("reshape", (1, FRAMES, HEADS, head), x=x, shape=[1, FRAMES, HEADS, head])
        return op("transpose", (1, HEADS, FRAMES, head), x=r, perm=[0, 2, 1, 3])

    def attention(x):
        n = norm(x)
        q, k, v = (heads(op("linear", t, x=n, weight=w(WIDTH, WIDTH), bias=w(WIDTH))) for _ in range(3))
        scores = op("matmul", (1, HEADS, FRAMES, FRAMES), x=q, y=k, transpose_x=False, transpose_y=True)
        scores = op("mul", (1, HEADS, FRAMES, FRAMES), x=scores, y=p.const(np.float32(head ** -0.5), "fp16"))
        weights = op("softmax", (1, HEADS, FRAMES, FRAMES), x=scores, axis=-1)
        att = op("matmul", (1, HEADS, FRAMES, head), x=weights, y=v, transpose_x=False, transpose_y=False)
        att = op("reshape", t, x=op("transpose", (1, FRAMES, HEADS, head), x=att, perm=[0, 2, 1, 3]),
                 shape=[1, FRAMES, WIDTH])
        return op("add", t, x=x, y=op("linear", t, x=att, weight=w(WIDTH, WIDTH), bias=w(WIDTH)))

    def convolution(x):
        wide = op("linear", (1, FRAMES, 2 * WIDTH), x=norm(x), weight=w(2 * WIDTH, WIDTH), bias=w(2 * WIDTH))
        a, b = p.op("split", [np.zeros(t, np.float32)] * 2, "fp16", x=wide, num_splits=2, axis=-1)
        gated = op("mul", t, x=a, y=op("sigmoid", t, x=b))
        c = op("transpose", (1, WIDTH, FRAMES), x=gated, perm=[0, 2, 1])
        c = conv(c, (1, WIDTH, FRAMES), w(WIDTH, 1, 9, s=0.1), 1, 4, groups=WIDTH)
        c = op("add", (1, WIDTH, FRAMES), x=op("mul", (1, WIDTH, FRAMES), x=c, y=w(1, WIDTH, 1, s=1.0)), y=w(1, WIDTH, 1))
        c = op("transpose", t, x=op("silu", (1, WIDTH, FRAMES), x=c), perm=[0, 2, 1])
        return op("add", t, x=x, y=op("linear", t, x=c, weight=w(WIDTH, WIDTH), bias=w(WIDTH)))

    for _ in range(LAYERS):
        h = norm(half_ffn(convolution(attention(half_ffn(h)))))
    out = op("transpose", (1, WIDTH, FRAMES), x=h, perm=[0, 2, 1])
    p.output(p.op("cast", np.zeros((1, WIDTH, FRAMES), np.float32), "fp32", _name="encoder", x=out, dtype="fp32"))

    bundle = sys.argv[1]
    os.makedirs(os.path.join(bundle, "weights"), exist_ok=True)
    with open(os.path.join(bundle, "model.mil"), "w") as f:
        f.write(p.text())
    with open(os.path.join(bundle, "weights", "weight.bin"), "wb") as f:
        f.write(p.weights.data)
    open(os.path.join(bundle, "coremldata.bin"), "wb").close()


if __name__ == "__main__":
    main()
