#!/usr/bin/python3
"""Whisper-shaped programs with random fp16 weights, and the same networks in PyTorch.

Usage:
  whisper_shapes.py encoder FOLDER SIZE          writes FOLDER/model.mil and its weights
  whisper_shapes.py decoder FOLDER               the large-v3-turbo decoder step with its caches
  whisper_shapes.py torch-encoder SIZE THREADS REPEATS
  whisper_shapes.py torch-decoder THREADS STEPS
The torch modes print "first_ms steady_ms" (steady: the median of the warm calls).

Both forms draw their weights from one seeded generator in one order, so the
program and the PyTorch reference compute the same network with the same
weights. Nothing is compared here: the values are random, only time counts.
"""

import math
import os
import statistics
import sys
import time

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "Platform", "CoreML"))
from mil_cases import Program, Var  # noqa: E402  (the Core ML tests' bundle writer)

# width, heads, layers of each encoder; 80 mel bands except large-v3's 128.
SIZES = {
    "tiny": (384, 6, 4, 80),
    "base": (512, 8, 6, 80),
    "small": (768, 12, 12, 80),
    "large-v3-turbo": (1280, 20, 32, 128),
}
FRAMES = 1500
DECODER = dict(width=1280, heads=20, layers=4, vocabulary=51866, context=448)


class Weights:
    """Random weights in a fixed order; scaled so activations stay finite through every layer."""

    def __init__(self, seed):
        self.rng = np.random.default_rng(seed)

    def __call__(self, *shape, scale=None):
        fan_in = shape[1] * (shape[2] if len(shape) > 2 else 1) if len(shape) > 1 else 1
        s = scale if scale is not None else 1.0 / math.sqrt(fan_in)
        return (self.rng.standard_normal(shape, dtype=np.float32) * s).astype(np.float16)


class MilNet:
    """Emits operations into a program; values are placeholders of the right shape."""

    def __init__(self, opset="ios17"):
        self.p = Program(opset=opset)

    def shaped(self, shape):
        return np.broadcast_to(np.float32(0), shape)

    def weight(self, array):
        return self.p.const(array, "fp16", blob=True)

    def op(self, kind, result_shape, dtype="fp16", **arguments):
        return self.p.op(kind, self.shaped(result_shape), dtype, **arguments)

    def conv(self, x, w, b, stride):
        width = x.value.shape[2] // stride
        return self.op("conv", (1, w.value.shape[0], width), x=x, weight=w, bias=b, strides=[stride], pad_type="custom",
                       pad=[1, 1], dilations=[1], groups=1)

    def gelu(self, x):
        return self.op("gelu", x.value.shape, x=x, mode="EXACT")

    def linear(self, x, w, b=None):
        arguments = {"x": x, "weight": w}
        if b is not None:
            arguments["bias"] = b
        return self.op("linear", x.value.shape[:-1] + (w.value.shape[0],), **arguments)

    def norm(self, x, g, b):
        return self.op("layer_norm", x.value.shape, x=x, axes=[-1], gamma=g, beta=b, epsilon=1e-5)

    def add(self, a, b):
        return self.op("add", np.broadcast_shapes(a.value.shape, b.value.shape), x=a, y=b)

    def split_heads(self, t, heads):
        batch, length, width = t.value.shape
        r = self.op("reshape", (batch, length, heads, width // heads), x=t, shape=[batch, length, heads, width // heads])
        return self.op("transpose", (batch, heads, length, width // heads), x=r, perm=[0, 2, 1, 3])

    def merge_heads(self, t):
        batch, heads, length, head = t.value.shape
        t = self.op("transpose", (batch, length, heads, head), x=t, perm=[0, 2, 1, 3])
        return self.op("reshape", (batch, length, heads * head), x=t, shape=[batch, length, heads * head])

    def attend(self, q, k, v, mask=None):
        """Separate products and softmax, as converted Whisper programs have them."""
        head = q.value.shape[-1]
        scores = self.op("matmul", q.value.shape[:-1] + (k.value.shape[2],), x=q, y=k, transpose_x=False, transpose_y=True)
        factor = self.p.const(np.float32(1 / math.sqrt(head)), "fp16")
        scores = self.op("mul", scores.value.shape, x=scores, y=factor)
        if mask is not None:
            scores = self.op("add", scores.value.shape, x=scores, y=mask)
        weights = self.op("softmax", scores.value.shape, x=scores, axis=-1)
        return self.op("matmul", q.value.shape, x=weights, y=v, transpose_x=False, transpose_y=False)


def encoder(net, weights, size):
    width, heads, layers, mels = SIZES[size]
    mel = net.p.input("melspectrogram_features", np.zeros((1, mels, 2 * FRAMES), np.float32))
    x = net.op("cast", mel.value.shape, x=mel, dtype="fp16")
    w = lambda *shape, scale=None: net.weight(weights(*shape, scale=scale))
    h = net.gelu(net.conv(x, w(width, mels, 3), w(width, scale=0.1), 1))
    h = net.gelu(net.conv(h, w(width, width, 3), w(width, scale=0.1), 2))
    h = net.op("transpose", (1, FRAMES, width), x=h, perm=[0, 2, 1])
    h = net.add(h, w(FRAMES, width, scale=0.5))
    for _ in range(layers):
        n1 = net.norm(h, w(width, scale=0.1), w(width, scale=0.1))
        q = net.split_heads(net.linear(n1, w(width, width), w(width, scale=0.1)), heads)
        k = net.split_heads(net.linear(n1, w(width, width)), heads)
        v = net.split_heads(net.linear(n1, w(width, width), w(width, scale=0.1)), heads)
        att = net.merge_heads(net.attend(q, k, v))
        h = net.add(h, net.linear(att, w(width, width), w(width, scale=0.1)))
        n2 = net.norm(h, w(width, scale=0.1), w(width, scale=0.1))
        m = net.gelu(net.linear(n2, w(4 * width, width), w(4 * width, scale=0.1)))
        h = net.add(h, net.linear(m, w(width, 4 * width), w(width, scale=0.1)))
    out = net.norm(h, w(width, scale=0.1), w(width, scale=0.1))
    net.p.output(net.p.op("cast", net.shaped(out.value.shape), "fp32", _name="encoder_output_embeds", x=out, dtype="fp32"))
    return net


def decoder_step(net, weights):
    """One token through the decoder: self-attention over a cache kept in states, cross-attention over the
    window's keys and values (states too, written once per window), then the logits over the vocabulary."""
    d = DECODER
    width, heads, layers, head = d["width"], d["heads"], d["layers"], d["width"] // d["heads"]
    p = net.p
    w = lambda *shape, scale=None: net.weight(weights(*shape, scale=scale))
    token = p.input("input_ids", np.zeros((1,), np.int32), "int32")
    position = p.input("cache_length", np.zeros((1,), np.int32), "int32")
    mask = p.input("kv_cache_update_mask", np.zeros((1, 1, 1, d["context"]), np.float32))
    mask16 = net.op("cast", mask.value.shape, x=mask, dtype="fp16")
    embedding = w(d["vocabulary"], width, scale=0.02)
    positions = w(d["context"], width, scale=0.02)
    x = net.op("gather", (1, width), x=embedding, indices=token, axis=0)
    x = net.add(x, net.op("gather", (1, width), x=positions, indices=position, axis=0))
    x = net.op("reshape", (1, 1, width), x=x, shape=[1, 1, width])
    begin = p.op("concat", np.zeros(4, np.int32), "int32", values=(p.const(np.array([0, 0], np.int32)), position,
                 p.const(np.array([0], np.int32))), axis=0)
    end = p.op("add", np.zeros(4, np.int32), "int32", x=begin, y=p.const(np.array([1, heads, 1, head], np.int32)))
    cache_shape = (1, heads, d["context"], head)
    cross_shape = (1, heads, FRAMES, head)
    for layer in range(layers):
        caches = []
        n = net.norm(x, w(width, scale=0.1), w(width, scale=0.1))
        q = net.split_heads(net.linear(n, w(width, width), w(width, scale=0.1)), heads)
        for kind, bias in (("key", False), ("value", True)):
            new = net.split_heads(net.linear(n, w(width, width), w(width, scale=0.1) if bias else None), heads)
            state = p.state(f"{kind}_cache_{layer}", cache_shape, "fp16")
            current = net.op("read_state", cache_shape, input=state)
            updated = net.op("slice_update", cache_shape, x=current, update=new, begin=begin, end=end)
            p.statement(f'write_state(data = {updated.name}, input = {state.name})[name = string("write_{state.name}")];')
            caches.append(updated)
        att = net.merge_heads(net.attend(q, caches[0], caches[1], mask16))
        x = net.add(x, net.linear(att, w(width, width), w(width, scale=0.1)))
        n = net.norm(x, w(width, scale=0.1), w(width, scale=0.1))
        q = net.split_heads(net.linear(n, w(width, width), w(width, scale=0.1)), heads)
        cross = [net.op("read_state", cross_shape, input=p.state(f"cross_{kind}_{layer}", cross_shape, "fp16"))
                 for kind in ("key", "value")]
        att = net.merge_heads(net.attend(q, cross[0], cross[1]))
        x = net.add(x, net.linear(att, w(width, width), w(width, scale=0.1)))
        n = net.norm(x, w(width, scale=0.1), w(width, scale=0.1))
        m = net.gelu(net.linear(n, w(4 * width, width), w(4 * width, scale=0.1)))
        x = net.add(x, net.linear(m, w(width, 4 * width), w(width, scale=0.1)))
    out = net.norm(x, w(width, scale=0.1), w(width, scale=0.1))
    logits = net.linear(out, embedding)
    p.output(p.op("cast", net.shaped(logits.value.shape), "fp32", _name="logits", x=logits, dtype="fp32"))
    return net


def write_program(net, folder):
    os.makedirs(os.path.join(folder, "weights"), exist_ok=True)
    with open(os.path.join(folder, "model.mil"), "w") as f:
        f.write(net.p.text())
    with open(os.path.join(folder, "weights", "weight.bin"), "wb") as f:
        f.write(net.p.weights.data)


# ------------------------------------------------------------------ PyTorch

class TorchNet:
    """The same operations in PyTorch, float32 on the CPU."""

    def __init__(self, torch):
        self.torch = torch
        self.F = torch.nn.functional

    def weight(self, array):
        return self.torch.from_numpy(array.astype(np.float32))

    def conv(self, x, w, b, stride):
        return self.F.conv1d(x, w, b, stride=stride, padding=1)

    def gelu(self, x):
        return self.F.gelu(x)

    def linear(self, x, w, b=None):
        return self.F.linear(x, w, b)

    def norm(self, x, g, b):
        return self.F.layer_norm(x, (x.shape[-1],), g, b, 1e-5)

    def add(self, a, b):
        return a + b

    def split_heads(self, t, heads):
        batch, length, width = t.shape
        return t.reshape(batch, length, heads, width // heads).transpose(1, 2)

    def merge_heads(self, t):
        batch, heads, length, head = t.shape
        return t.transpose(1, 2).reshape(batch, length, heads * head)

    def attend(self, q, k, v, mask=None):
        scores = (q @ k.transpose(-1, -2)) * (1 / math.sqrt(q.shape[-1]))
        if mask is not None:
            scores = scores + mask
        return self.torch.softmax(scores, -1) @ v


class TorchEncoder:
    """Records the encoder's weights once, then runs the network on an input."""

    def __init__(self, torch, size):
        self.net = TorchNet(torch)
        self.size = size
        width, _, layers, mels = SIZES[size]
        draw = Weights(seed=1)
        self.weights = [self.net.weight(draw(*shape, scale=scale)) for shape, scale in self.shapes(width, mels, layers)]

    @staticmethod
    def shapes(width, mels, layers):
        """Every weight in the order `encoder` draws it: (shape, scale)."""
        s = [((width, mels, 3), None), ((width,), 0.1), ((width, width, 3), None), ((width,), 0.1), ((FRAMES, width), 0.5)]
        for _ in range(layers):
            s += [((width,), 0.1), ((width,), 0.1), ((width, width), None), ((width,), 0.1), ((width, width), None),
                  ((width, width), None), ((width,), 0.1), ((width, width), None), ((width,), 0.1),
                  ((width,), 0.1), ((width,), 0.1), ((4 * width, width), None), ((4 * width,), 0.1),
                  ((width, 4 * width), None), ((width,), 0.1)]
        return s + [((width,), 0.1), ((width,), 0.1)]

    def forward(self, x):
        net, it = self.net, iter(self.weights)
        width, heads, layers, _ = SIZES[self.size]
        h = net.gelu(net.conv(x, next(it), next(it), 1))
        h = net.gelu(net.conv(h, next(it), next(it), 2))
        h = h.transpose(1, 2) + next(it)
        for _ in range(layers):
            n1 = net.norm(h, next(it), next(it))
            q = net.split_heads(net.linear(n1, next(it), next(it)), heads)
            k = net.split_heads(net.linear(n1, next(it)), heads)
            v = net.split_heads(net.linear(n1, next(it), next(it)), heads)
            h = h + net.linear(net.merge_heads(net.attend(q, k, v)), next(it), next(it))
            n2 = net.norm(h, next(it), next(it))
            m = net.gelu(net.linear(n2, next(it), next(it)))
            h = h + net.linear(m, next(it), next(it))
        return net.norm(h, next(it), next(it))


def timed(torch, call, repeats):
    with torch.inference_mode():
        start = time.perf_counter()
        call()
        first = time.perf_counter() - start
        steady = []
        for _ in range(repeats):
            start = time.perf_counter()
            call()
            steady.append(time.perf_counter() - start)
    return first * 1000, statistics.median(steady) * 1000


def torch_encoder(size, threads, repeats):
    import torch
    torch.set_num_threads(threads)
    model = TorchEncoder(torch, size)
    mel = torch.from_numpy(np.random.default_rng(2).standard_normal((1, SIZES[size][3], 2 * FRAMES), dtype=np.float32))
    return timed(torch, lambda: model.forward(mel), repeats)


def torch_decoder(threads, steps):
    """The decoder step in PyTorch with the same caches, one step per position."""
    import torch
    torch.set_num_threads(threads)
    d = DECODER
    width, heads, layers, head = d["width"], d["heads"], d["layers"], d["width"] // d["heads"]
    weights = Weights(seed=1)
    net = TorchNet(torch)
    w = lambda *shape, scale=None: net.weight(weights(*shape, scale=scale))
    embedding, positions = w(d["vocabulary"], width, scale=0.02), w(d["context"], width, scale=0.02)
    blocks = []
    for _ in range(layers):
        b = {"n1": (w(width, scale=0.1), w(width, scale=0.1)), "q": (w(width, width), w(width, scale=0.1)),
             "k": (w(width, width), None), "v": (w(width, width), w(width, scale=0.1)),
             "o": (w(width, width), w(width, scale=0.1)), "n2": (w(width, scale=0.1), w(width, scale=0.1)),
             "cq": (w(width, width), w(width, scale=0.1)), "co": (w(width, width), w(width, scale=0.1)),
             "n3": (w(width, scale=0.1), w(width, scale=0.1)), "fc1": (w(4 * width, width), w(4 * width, scale=0.1)),
             "fc2": (w(width, 4 * width), w(width, scale=0.1))}
        b["cache"] = [torch.zeros(1, heads, d["context"], head) for _ in range(2)]
        b["cross"] = [torch.zeros(1, heads, FRAMES, head) for _ in range(2)]
        blocks.append(b)
    final = (w(width, scale=0.1), w(width, scale=0.1))
    state = {"position": 0}

    def step():
        t = state["position"] % d["context"]
        state["position"] += 1
        mask = torch.full((1, 1, 1, d["context"]), -1e4)
        mask[..., : t + 1] = 0
        x = (embedding[7] + positions[t]).reshape(1, 1, width)
        for b in blocks:
            n = net.norm(x, *b["n1"])
            q = net.split_heads(net.linear(n, *b["q"]), heads)
            b["cache"][0][:, :, t : t + 1] = net.split_heads(net.linear(n, *b["k"]), heads)
            b["cache"][1][:, :, t : t + 1] = net.split_heads(net.linear(n, *b["v"]), heads)
            x = x + net.linear(net.merge_heads(net.attend(q, b["cache"][0], b["cache"][1], mask)), *b["o"])
            n = net.norm(x, *b["n2"])
            q = net.split_heads(net.linear(n, *b["cq"]), heads)
            x = x + net.linear(net.merge_heads(net.attend(q, b["cross"][0], b["cross"][1])), *b["co"])
            n = net.norm(x, *b["n3"])
            x = x + net.linear(net.gelu(net.linear(n, *b["fc1"])), *b["fc2"])
        return net.linear(net.norm(x, *final), embedding)

    first, steady = timed(torch, step, steps)
    return first, steady


def main():
    mode = sys.argv[1] if len(sys.argv) > 1 else ""
    if mode == "encoder" and len(sys.argv) == 4 and sys.argv[3] in SIZES:
        write_program(encoder(MilNet(), Weights(seed=1), sys.argv[3]), sys.argv[2])
    elif mode == "decoder" and len(sys.argv) == 3:
        write_program(decoder_step(MilNet(opset="ios18"), Weights(seed=1)), sys.argv[2])
    elif mode == "torch-encoder" and len(sys.argv) == 5:
        print("{:.3f} {:.3f}".format(*torch_encoder(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]))))
    elif mode == "torch-decoder" and len(sys.argv) == 4:
        print("{:.3f} {:.3f}".format(*torch_decoder(int(sys.argv[2]), int(sys.argv[3]))))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
