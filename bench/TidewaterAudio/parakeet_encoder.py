#!/usr/bin/python3
"""A Parakeet-0.6B-shaped encoder with random fp16 weights, and the same network in PyTorch.

Usage:
  parakeet_encoder.py OUTPUT_BUNDLE          writes the program and its weights
  parakeet_encoder.py torch THREADS REPEATS  times the network in PyTorch, float32 on the CPU,
                                             and prints "first_ms steady_ms" (steady: the median
                                             of the warm calls)

Input mel [1, 128, 1501] (15 s), output encoder [1, 1024, 188]: a stride-8
convolutional subsampling, then 24 FastConformer-style layers of width 1024
(half feed-forward, 8-head self-attention, convolution module with GLU and a
depthwise kernel of 9, half feed-forward, layer norm). Both forms take their
weights from one seeded generator in one order (`weight_shapes`), so they
compute the same network with the same weights. Only the shapes and the
amount of work matter; nothing is checked.
"""

import os
import statistics
import sys
import time

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "Platform", "CoreML"))
from mil_cases import Program  # noqa: E402

WIDTH, HEADS, LAYERS, FRAMES, MELS, SAMPLES = 1024, 8, 24, 188, 128, 1501
HEAD = WIDTH // HEADS


def weight_shapes():
    """Every drawn weight in the order the encoder reads it: (shape, scale)."""
    w = WIDTH
    stem = [((256, MELS, 3), 0.02), ((256, 1, 3), 0.02), ((256, 256, 1), 0.02), ((256, 1, 3), 0.02),
            ((256, 256, 1), 0.02), ((w, 256), 0.02), ((w,), 0.02)]
    half_ffn = [((4 * w, w), 0.02), ((4 * w,), 0.02), ((w, 4 * w), 0.02), ((w,), 0.02)]
    attention = [((w, w), 0.02), ((w,), 0.02)] * 4
    convolution = [((2 * w, w), 0.02), ((2 * w,), 0.02), ((w, 1, 9), 0.1), ((1, w, 1), 1.0), ((1, w, 1), 0.02),
                   ((w, w), 0.02), ((w,), 0.02)]
    return stem + (half_ffn + attention + convolution + half_ffn) * LAYERS


def weights():
    """The weights in that order, as fp16, drawn as they are read."""
    rng = np.random.default_rng(600)
    for shape, scale in weight_shapes():
        yield (rng.standard_normal(shape, dtype=np.float32) * scale).astype(np.float16)


def write_program(bundle):
    p = Program()
    mel = p.input("mel", np.zeros((1, MELS, SAMPLES), np.float32))
    x = p.op("cast", np.zeros((1, MELS, SAMPLES)), "fp16", x=mel, dtype="fp16")
    drawn = weights()

    def w(*shape):
        array = next(drawn)
        assert array.shape == shape, (array.shape, shape)
        return p.const(array, "fp16", blob=True)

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

    def norm(x):
        return op("layer_norm", t, x=x, axes=[-1], gamma=p.const(np.ones(WIDTH, np.float32), "fp16", blob=True),
                  beta=p.const(np.zeros(WIDTH, np.float32), "fp16", blob=True), epsilon=1e-5)

    def half_ffn(x):
        inner = op("silu", (1, FRAMES, 4 * WIDTH), x=op("linear", (1, FRAMES, 4 * WIDTH), x=norm(x),
                                                         weight=w(4 * WIDTH, WIDTH), bias=w(4 * WIDTH)))
        out = op("linear", t, x=inner, weight=w(WIDTH, 4 * WIDTH), bias=w(WIDTH))
        return op("add", t, x=x, y=op("mul", t, x=out, y=p.const(np.float32(0.5), "fp16")))

    def heads(x):
        r = op("reshape", (1, FRAMES, HEADS, HEAD), x=x, shape=[1, FRAMES, HEADS, HEAD])
        return op("transpose", (1, HEADS, FRAMES, HEAD), x=r, perm=[0, 2, 1, 3])

    def attention(x):
        n = norm(x)
        q, k, v = (heads(op("linear", t, x=n, weight=w(WIDTH, WIDTH), bias=w(WIDTH))) for _ in range(3))
        scores = op("matmul", (1, HEADS, FRAMES, FRAMES), x=q, y=k, transpose_x=False, transpose_y=True)
        scores = op("mul", (1, HEADS, FRAMES, FRAMES), x=scores, y=p.const(np.float32(HEAD ** -0.5), "fp16"))
        weights = op("softmax", (1, HEADS, FRAMES, FRAMES), x=scores, axis=-1)
        att = op("matmul", (1, HEADS, FRAMES, HEAD), x=weights, y=v, transpose_x=False, transpose_y=False)
        att = op("reshape", t, x=op("transpose", (1, FRAMES, HEADS, HEAD), x=att, perm=[0, 2, 1, 3]),
                 shape=[1, FRAMES, WIDTH])
        return op("add", t, x=x, y=op("linear", t, x=att, weight=w(WIDTH, WIDTH), bias=w(WIDTH)))

    def convolution(x):
        wide = op("linear", (1, FRAMES, 2 * WIDTH), x=norm(x), weight=w(2 * WIDTH, WIDTH), bias=w(2 * WIDTH))
        a, b = p.op("split", [np.zeros(t, np.float32)] * 2, "fp16", x=wide, num_splits=2, axis=-1)
        gated = op("mul", t, x=a, y=op("sigmoid", t, x=b))
        c = op("transpose", (1, WIDTH, FRAMES), x=gated, perm=[0, 2, 1])
        c = conv(c, (1, WIDTH, FRAMES), w(WIDTH, 1, 9), 1, 4, groups=WIDTH)
        c = op("add", (1, WIDTH, FRAMES), x=op("mul", (1, WIDTH, FRAMES), x=c, y=w(1, WIDTH, 1)), y=w(1, WIDTH, 1))
        c = op("transpose", t, x=op("silu", (1, WIDTH, FRAMES), x=c), perm=[0, 2, 1])
        return op("add", t, x=x, y=op("linear", t, x=c, weight=w(WIDTH, WIDTH), bias=w(WIDTH)))

    for _ in range(LAYERS):
        h = norm(half_ffn(convolution(attention(half_ffn(h)))))
    out = op("transpose", (1, WIDTH, FRAMES), x=h, perm=[0, 2, 1])
    p.output(p.op("cast", np.zeros((1, WIDTH, FRAMES), np.float32), "fp32", _name="encoder", x=out, dtype="fp32"))

    os.makedirs(os.path.join(bundle, "weights"), exist_ok=True)
    with open(os.path.join(bundle, "model.mil"), "w") as f:
        f.write(p.text())
    with open(os.path.join(bundle, "weights", "weight.bin"), "wb") as f:
        f.write(p.weights.data)
    open(os.path.join(bundle, "coremldata.bin"), "wb").close()


class TorchEncoder:
    """The same network in PyTorch, float32, its weights the program's fp16 values."""

    def __init__(self, torch):
        self.torch = torch
        self.F = torch.nn.functional
        self.weights = [torch.from_numpy(array.astype(np.float32)) for array in weights()]
        self.gamma, self.beta = torch.ones(WIDTH), torch.zeros(WIDTH)

    def norm(self, x):
        return self.F.layer_norm(x, (WIDTH,), self.gamma, self.beta, 1e-5)

    def half_ffn(self, x, it):
        inner = self.F.silu(self.F.linear(self.norm(x), next(it), next(it)))
        return x + self.F.linear(inner, next(it), next(it)) * 0.5

    def attention(self, x, it):
        n = self.norm(x)
        q, k, v = (self.F.linear(n, next(it), next(it)).reshape(1, FRAMES, HEADS, HEAD).transpose(1, 2)
                   for _ in range(3))
        scores = (q @ k.transpose(-1, -2)) * HEAD ** -0.5
        att = (self.torch.softmax(scores, -1) @ v).transpose(1, 2).reshape(1, FRAMES, WIDTH)
        return x + self.F.linear(att, next(it), next(it))

    def convolution(self, x, it):
        a, b = self.F.linear(self.norm(x), next(it), next(it)).chunk(2, dim=-1)
        c = (a * self.torch.sigmoid(b)).transpose(1, 2)
        c = self.F.conv1d(c, next(it), padding=4, groups=WIDTH)
        c = c * next(it) + next(it)
        return x + self.F.linear(self.F.silu(c).transpose(1, 2), next(it), next(it))

    def forward(self, mel):
        F, it = self.F, iter(self.weights)
        h = F.relu(F.conv1d(mel, next(it), stride=2, padding=1))
        h = F.conv1d(h, next(it), stride=2, padding=1, groups=256)
        h = F.relu(F.conv1d(h, next(it)))
        h = F.conv1d(h, next(it), stride=2, padding=1, groups=256)
        h = F.relu(F.conv1d(h, next(it)))
        h = F.linear(h.transpose(1, 2), next(it), next(it))
        for _ in range(LAYERS):
            h = self.half_ffn(h, it)
            h = self.attention(h, it)
            h = self.convolution(h, it)
            h = self.norm(self.half_ffn(h, it))
        return h.transpose(1, 2)


def torch_timing(threads, repeats):
    import torch
    torch.set_num_threads(threads)
    model = TorchEncoder(torch)
    mel = torch.from_numpy(np.random.default_rng(2).standard_normal((1, MELS, SAMPLES), dtype=np.float32))
    with torch.inference_mode():
        start = time.perf_counter()
        model.forward(mel)
        first = time.perf_counter() - start
        steady = []
        for _ in range(repeats):
            start = time.perf_counter()
            model.forward(mel)
            steady.append(time.perf_counter() - start)
    return first * 1000, statistics.median(steady) * 1000


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "torch":
        print("{:.3f} {:.3f}".format(*torch_timing(int(sys.argv[2]), int(sys.argv[3]))))
    elif len(sys.argv) == 2:
        write_program(sys.argv[1])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
