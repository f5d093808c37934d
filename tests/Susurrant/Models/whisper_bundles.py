#!/usr/bin/python3
"""Writes the three Whisper models as ML Program bundles with random weights.

Usage: whisper_bundles.py OUTPUT_FOLDER SIZE [--no-reference]

SIZE is "test" (tiny widths over a two-second window), "tiny-widths" (tiny
widths over the real 30-second window) or a Whisper shape ("tiny",
"large-v3-turbo"). OUTPUT_FOLDER gets MelSpectrogram.mlmodelc,
AudioEncoder.mlmodelc and TextDecoder.mlmodelc with the real feature names
and shapes: the decoder takes one token with the key and value caches of
the earlier positions and gives the logits, the new keys and values and the
alignment heads' cross-attention (for SIZE "test" also
StatefulTextDecoder.mlmodelc, the decoder with its caches in states, and
the scripted lookup decoders). Each bundle has case.json with inputs and
the outputs numpy computed, in the layout of the Core ML tests' generator;
--no-reference skips the encoder and decoder numbers (large shapes, where
only time counts). --speaking=IDS (comma-separated token ids, from the start
of the transcript to its end) writes, in place of the random decoder, one
that says that line: the desktop walk's model, whose transcript must pass the
decoder's quality checks.
"""

import os
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "Platform", "CoreML"))
import mil_cases  # noqa: E402
from mil_cases import Program, gelu_exact, layer_norm  # noqa: E402

N_FFT = 400
HOP = 160

SIZES = {
    # samples, mels, width, heads, encoder layers, decoder layers
    "test": (32000, 80, 32, 2, 2, 2),
    "tiny-widths": (480000, 80, 32, 2, 2, 2),
    "tiny": (480000, 80, 384, 6, 4, 4),
    "large-v3-turbo": (480000, 128, 1280, 20, 32, 4),
}
VOCABULARY = 51864  # the English vocabulary: GPT-2's tokens, then Whisper's special tokens
CONTEXT = 224       # decoder positions one window holds
START_OF_TRANSCRIPT = 50257
CERTAIN_LOGIT = 30.0  # a logit that leaves every other token's probability near e^-30


class Net:
    """Operations with their numpy values, or only their shapes when the
    numbers are not wanted; random weights from one generator."""

    def __init__(self, rng, compute=True, opset="ios17"):
        self.p = Program(opset=opset)
        self.rng = rng
        self.compute = compute

    def value(self, shape, fn):
        return fn() if self.compute else np.broadcast_to(np.float32(0), tuple(shape))

    def op(self, kind, _shape, _fn, _dtype="fp16", **arguments):
        return self.p.op(kind, np.asarray(self.value(_shape, _fn), dtype=np.float32), _dtype, **arguments)

    def weight(self, *shape, s=None):
        fan_in = shape[1] * (shape[2] if len(shape) > 2 else 1) if len(shape) > 1 else 1
        scale = s if s is not None else 1.0 / np.sqrt(fan_in)
        return self.p.const((self.rng.standard_normal(shape, dtype=np.float32) * scale).astype(np.float32), "fp16",
                            blob=True)

    def linear(self, x, w, b=None):
        arguments = {"x": x, "weight": w}
        if b is not None:
            arguments["bias"] = b
        shape = x.value.shape[:-1] + (w.value.shape[0],)
        return self.op("linear", shape, lambda: x.value @ w.value.T + (b.value if b is not None else 0), **arguments)

    def norm(self, x):
        width = x.value.shape[-1]
        g = self.p.const(1 + (self.rng.standard_normal(width) * 0.1).astype(np.float32), "fp16", blob=True)
        b = self.p.const((self.rng.standard_normal(width) * 0.1).astype(np.float32), "fp16", blob=True)
        return self.op("layer_norm", x.value.shape, lambda: layer_norm(x.value, -1, g.value, b.value, 1e-5), x=x,
                       axes=[-1], gamma=g, beta=b, epsilon=1e-5)

    def add(self, a, b):
        shape = np.broadcast_shapes(np.shape(a.value), np.shape(b.value))
        return self.op("add", shape, lambda: a.value + b.value, x=a, y=b)

    def mul(self, a, b):
        shape = np.broadcast_shapes(np.shape(a.value), np.shape(b.value))
        return self.op("mul", shape, lambda: a.value * b.value, x=a, y=b)

    def gelu(self, x):
        return self.op("gelu", x.value.shape, lambda: gelu_exact(x.value.astype(np.float64)), x=x, mode="EXACT")

    def reshape(self, x, shape, dtype="fp16"):
        return self.op("reshape", shape, lambda: x.value.reshape(shape), dtype, x=x, shape=list(shape))

    def transpose(self, x, perm):
        shape = tuple(x.value.shape[i] for i in perm)
        return self.op("transpose", shape, lambda: x.value.transpose(perm), x=x, perm=list(perm))

    def matmul(self, a, b, transpose_y=False):
        rhs = (lambda: np.swapaxes(b.value, -1, -2)) if transpose_y else (lambda: b.value)
        shape = a.value.shape[:-1] + ((b.value.shape[-2],) if transpose_y else (b.value.shape[-1],))
        return self.op("matmul", shape, lambda: a.value.astype(np.float64) @ rhs(), x=a, y=b, transpose_x=False,
                       transpose_y=transpose_y)

    def softmax(self, x):
        return self.op("softmax", x.value.shape, lambda: mil_cases.softmax(x.value.astype(np.float64), -1), x=x,
                       axis=-1)


def hann(n):
    return 0.5 - 0.5 * np.cos(2 * np.pi * np.arange(n) / n)


def mel_filters(mels, n_fft=N_FFT, rate=16000):
    """Slaney-style triangular filters over the rfft bins."""
    def hz_to_mel(f):
        f = np.asarray(f, dtype=np.float64)
        linear = f / (200.0 / 3)
        log_part = 15.0 + np.log(np.maximum(f, 1e-10) / 1000.0) / (np.log(6.4) / 27.0)
        return np.where(f >= 1000.0, log_part, linear)

    def mel_to_hz(m):
        m = np.asarray(m, dtype=np.float64)
        return np.where(m >= 15.0, 1000.0 * np.exp((np.log(6.4) / 27.0) * (m - 15.0)), m * (200.0 / 3))

    bins = np.linspace(0, rate / 2, n_fft // 2 + 1)
    edges = mel_to_hz(np.linspace(hz_to_mel(0.0), hz_to_mel(8000.0), mels + 2))
    weights = np.zeros((mels, len(bins)))
    for m in range(mels):
        lower = (bins - edges[m]) / (edges[m + 1] - edges[m])
        upper = (edges[m + 2] - bins) / (edges[m + 2] - edges[m + 1])
        weights[m] = np.maximum(0, np.minimum(lower, upper)) * 2.0 / (edges[m + 2] - edges[m])
    return weights.astype(np.float32)


def log_mel_reference(audio, filters):
    padded = np.pad(audio.astype(np.float64), (N_FFT // 2, N_FFT // 2), mode="reflect")
    frames = len(audio) // HOP
    window = hann(N_FFT)
    spectrum = np.stack([np.fft.rfft(padded[i * HOP:i * HOP + N_FFT] * window) for i in range(frames)], axis=1)
    power = np.abs(spectrum) ** 2
    mel = filters.astype(np.float64) @ power
    log = np.log10(np.maximum(mel, 1e-10))
    log = np.maximum(log, log.max() - 8.0)
    return ((log + 4.0) / 4.0).astype(np.float32)


def mel_program(samples, mels, audio):
    """Window of samples in, log-mel spectrogram [1, mels, 1, frames] out, in fp32."""
    p = Program()
    x = p.input("audio", audio)
    frames = samples // HOP
    bins = N_FFT // 2 + 1
    n = np.arange(N_FFT)
    k = np.arange(bins)[:, None]
    window = hann(N_FFT)
    kernel = np.concatenate([np.cos(2 * np.pi * k * n / N_FFT) * window, -np.sin(2 * np.pi * k * n / N_FFT) * window])
    kernel = p.const(kernel.reshape(2 * bins, 1, N_FFT).astype(np.float32), "fp32", blob=True)
    filters = mel_filters(mels)
    reference = log_mel_reference(audio, filters)
    filters = p.const(filters, "fp32", blob=True)

    x3 = p.op("reshape", audio.reshape(1, 1, samples), "fp32", x=x, shape=[1, 1, samples])
    padded = p.op("pad", np.zeros((1, 1, samples + N_FFT)), "fp32", x=x3, pad=[N_FFT // 2, N_FFT // 2], mode="reflect")
    stft = p.op("conv", np.zeros((1, 2 * bins, frames + 1)), "fp32", x=padded, weight=kernel, strides=[HOP],
                pad_type="valid", dilations=[1], groups=1)
    stft = p.op("slice_by_index", np.zeros((1, 2 * bins, frames)), "fp32", x=stft, begin=[0, 0, 0],
                end=[1, 2 * bins, frames])
    squared = p.op("square", np.zeros((1, 2 * bins, frames)), "fp32", x=stft)
    real = p.op("slice_by_index", np.zeros((1, bins, frames)), "fp32", x=squared, begin=[0, 0, 0], end=[1, bins, frames])
    imag = p.op("slice_by_index", np.zeros((1, bins, frames)), "fp32", x=squared, begin=[0, bins, 0],
                end=[1, 2 * bins, frames])
    power = p.op("add", np.zeros((1, bins, frames)), "fp32", x=real, y=imag)
    mel = p.op("matmul", np.zeros((1, mels, frames)), "fp32", x=filters, y=power, transpose_x=False, transpose_y=False)
    mel = p.op("maximum", np.zeros((1, mels, frames)), "fp32", x=mel, y=1e-10)
    log = p.op("log", np.zeros((1, mels, frames)), "fp32", x=mel)
    log10 = p.op("mul", np.zeros((1, mels, frames)), "fp32", x=log, y=float(1.0 / np.log(10.0)))
    peak = p.op("reduce_max", np.zeros((1, 1, 1)), "fp32", x=log10, keep_dims=True)
    floor = p.op("sub", np.zeros((1, 1, 1)), "fp32", x=peak, y=8.0)
    clamped = p.op("maximum", np.zeros((1, mels, frames)), "fp32", x=log10, y=floor)
    shifted = p.op("add", np.zeros((1, mels, frames)), "fp32", x=clamped, y=4.0)
    scaled = p.op("mul", np.zeros((1, mels, frames)), "fp32", x=shifted, y=0.25)
    out = p.op("expand_dims", reference.reshape(1, mels, 1, frames), "fp32", _name="melspectrogram_features",
               x=scaled, axes=[2])
    p.output(out, atol=2e-3, rtol=1e-3)
    return p


def encoder_program(net, mel_input, frames, width, heads, layers):
    """Two convolutions (the second of stride 2), learned positions, pre-norm
    blocks of self-attention and MLP, a final norm; embeddings [1, width, 1, frames]."""
    p = net.p
    mels = mel_input.shape[1]
    scale = 0.05

    def conv(x, w, b, stride):
        shape = (1, w.value.shape[0], x.value.shape[2] // stride)
        return net.op("conv", shape, lambda: mil_cases.conv_ref(x.value, w.value, (stride,), [(1, 1)], (1,), 1, b.value),
                      x=x, weight=w, bias=b, strides=[stride], pad_type="custom", pad=[1, 1], dilations=[1], groups=1)

    def heads_of(t):
        return net.transpose(net.reshape(t, (1, frames, heads, width // heads)), (0, 2, 1, 3))

    mel = p.input("melspectrogram_features", mel_input)
    x16 = net.op("cast", mel.value.shape, lambda: mel.value.astype(np.float16).astype(np.float32), x=mel, dtype="fp16")
    x16 = net.op("squeeze", (1, mels, 2 * frames), lambda: x16.value.reshape(1, mels, 2 * frames), x=x16, axes=[2])
    h = net.gelu(conv(x16, net.weight(width, mels, 3, s=scale), net.weight(width, s=scale), 1))
    h = net.gelu(conv(h, net.weight(width, width, 3, s=0.03), net.weight(width, s=scale), 2))
    h = net.transpose(h, (0, 2, 1))
    h = net.add(h, net.weight(frames, width, s=0.5))
    for _ in range(layers):
        n1 = net.norm(h)
        q, k, v = (heads_of(net.linear(n1, net.weight(width, width, s=scale), net.weight(width, s=scale)))
                   for _ in range(3))
        att = net.op("scaled_dot_product_attention", q.value.shape,
                     lambda: mil_cases.attention_ref(q.value, k.value, v.value), query=q, key=k, value=v)
        att = net.reshape(net.transpose(att, (0, 2, 1, 3)), (1, frames, width))
        h = net.add(h, net.linear(att, net.weight(width, width, s=scale), net.weight(width, s=scale)))
        m = net.gelu(net.linear(net.norm(h), net.weight(4 * width, width, s=scale), net.weight(4 * width, s=scale)))
        h = net.add(h, net.linear(m, net.weight(width, 4 * width, s=0.025), net.weight(width, s=scale)))
    out = net.transpose(net.norm(h), (0, 2, 1))
    out = net.op("expand_dims", (1, width, 1, frames), lambda: out.value[:, :, None, :], x=out, axes=[2])
    final = p.op("cast", out.value, "fp32", _name="encoder_output_embeds", x=out, dtype="fp32")
    p.output(final, atol=5e-3, rtol=5e-3)
    return p


def decoder_program(net, encoder_output, width, heads, layers, cache_dtype="fp16"):
    """One token through the text decoder, its caches passed in and out: the
    keys and values of position `cache_length` go into the column the update
    mask marks, the padding mask hides the columns not yet filled, and the
    cross-attention runs over the encoder embeddings. Outputs the logits, the
    step's keys and values of all layers, and the mean cross-attention of the
    heads of the upper half of the layers as the alignment weights."""
    p = net.p
    frames = encoder_output.shape[3]
    embed = layers * width
    head = width // heads
    rng = np.random.default_rng(7)
    filled = 3
    keys = np.zeros((1, embed, 1, CONTEXT), np.float32)
    values = np.zeros((1, embed, 1, CONTEXT), np.float32)
    keys[..., :filled] = rng.standard_normal((1, embed, 1, filled)) * 0.5
    values[..., :filled] = rng.standard_normal((1, embed, 1, filled)) * 0.5
    update = np.zeros((1, CONTEXT), np.int32)
    update[0, filled] = 1
    padding = np.full((1, CONTEXT), -10000.0, np.float32)
    padding[0, : filled + 1] = 0

    token = p.input("input_ids", np.array([START_OF_TRANSCRIPT], np.int32), "int32")
    position = p.input("cache_length", np.array([filled], np.int32), "int32")
    key_cache = p.input("key_cache", keys, cache_dtype)
    value_cache = p.input("value_cache", values, cache_dtype)
    mask = p.input("kv_cache_update_mask", update, "int32")
    encoder = p.input("encoder_output_embeds", encoder_output, "fp32")
    padding_mask = p.input("decoder_key_padding_mask", padding, cache_dtype)

    def cast16(x):
        return net.op("cast", x.value.shape, lambda: x.value.astype(np.float16).astype(np.float32), x=x, dtype="fp16")

    embedding = net.weight(VOCABULARY, width, s=0.5)
    positions = net.weight(CONTEXT, width, s=0.1)
    x = net.op("gather", (1, width), lambda: embedding.value[token.value], x=embedding, indices=token, axis=0)
    x = net.add(x, net.op("gather", (1, width), lambda: positions.value[position.value], x=positions,
                          indices=position, axis=0))
    fresh = net.reshape(cast16(mask), (1, 1, CONTEXT))
    one = p.const(np.float32(1.0), "fp16")
    kept = net.op("sub", fresh.value.shape, lambda: 1.0 - fresh.value, x=one, y=fresh)
    hidden = net.reshape(cast16(padding_mask) if cache_dtype == "fp32" else padding_mask, (1, 1, 1, CONTEXT))
    cached_keys = net.reshape(cast16(key_cache) if cache_dtype == "fp32" else key_cache, (layers, width, CONTEXT))
    cached_values = net.reshape(cast16(value_cache) if cache_dtype == "fp32" else value_cache, (layers, width, CONTEXT))
    memory = net.transpose(net.reshape(cast16(encoder), (1, width, frames)), (0, 2, 1))
    factor = p.const(np.float32(1 / np.sqrt(head)), "fp16")

    def cache_with(cache, layer, new):
        """The layer's cached columns with this step's column put in; [1, heads, head, positions]."""
        old = net.op("slice_by_index", (1, width, CONTEXT), lambda: cache.value[layer:layer + 1], x=cache,
                     begin=[layer, 0, 0], end=[layer + 1, width, CONTEXT])
        column = net.reshape(new, (1, width, 1))
        merged = net.add(net.mul(old, kept), net.mul(column, fresh))
        return net.reshape(merged, (1, heads, head, CONTEXT))

    def attend(q, k_t, v_t, scores_mask=None):
        """q [1, heads, 1, head] against keys [1, heads, head, n] and values [1, heads, head, n]."""
        scores = net.mul(net.matmul(q, k_t), factor)
        if scores_mask is not None:
            scores = net.add(scores, scores_mask)
        weights = net.softmax(scores)
        return weights, net.matmul(weights, v_t, transpose_y=True)

    new_keys, new_values, alignment = [], [], []
    for layer in range(layers):
        n = net.norm(x)
        q = net.reshape(net.linear(n, net.weight(width, width), net.weight(width, s=0.1)), (1, heads, 1, head))
        k = net.linear(n, net.weight(width, width))
        v = net.linear(n, net.weight(width, width), net.weight(width, s=0.1))
        new_keys.append(k)
        new_values.append(v)
        _, att = attend(q, cache_with(cached_keys, layer, k), cache_with(cached_values, layer, v), hidden)
        x = net.add(x, net.linear(net.reshape(att, (1, width)), net.weight(width, width), net.weight(width, s=0.1)))

        n = net.norm(x)
        q = net.reshape(net.linear(n, net.weight(width, width), net.weight(width, s=0.1)), (1, heads, 1, head))
        ck = net.transpose(net.reshape(net.linear(memory, net.weight(width, width)), (1, frames, heads, head)),
                           (0, 2, 3, 1))
        cv = net.transpose(net.reshape(net.linear(memory, net.weight(width, width), net.weight(width, s=0.1)),
                                       (1, frames, heads, head)), (0, 2, 3, 1))
        weights, att = attend(q, ck, cv)
        if layer >= layers // 2:
            alignment.append(weights)
        x = net.add(x, net.linear(net.reshape(att, (1, width)), net.weight(width, width), net.weight(width, s=0.1)))

        n = net.norm(x)
        m = net.gelu(net.linear(n, net.weight(4 * width, width), net.weight(4 * width, s=0.1)))
        x = net.add(x, net.linear(m, net.weight(width, 4 * width), net.weight(width, s=0.1)))

    logits = net.linear(net.norm(x), embedding)
    logits = p.op("reshape", np.asarray(net.value((1, 1, VOCABULARY), lambda: logits.value.reshape(1, 1, VOCABULARY)),
                                        np.float32), "fp16", _name="logits", x=logits, shape=[1, 1, VOCABULARY])
    p.output(logits, atol=3e-2, rtol=3e-2)
    for name, parts in (("key_cache_updates", new_keys), ("value_cache_updates", new_values)):
        joined = net.op("concat", (1, embed), lambda: np.concatenate([t.value for t in parts], axis=1),
                        values=tuple(parts), axis=1)
        out = p.op("reshape", np.asarray(net.value((1, embed, 1, 1), lambda: joined.value.reshape(1, embed, 1, 1)),
                                         np.float32), "fp16", _name=name, x=joined, shape=[1, embed, 1, 1])
        p.output(out, atol=2e-2, rtol=2e-2)
    stacked = net.op("concat", (1, heads * len(alignment), 1, frames),
                     lambda: np.concatenate([t.value for t in alignment], axis=1), values=tuple(alignment), axis=1)
    mean = net.op("reduce_mean", (1, 1, 1, frames), lambda: stacked.value.mean(axis=1, keepdims=True), x=stacked,
                  axes=[1], keep_dims=True)
    heads_out = p.op("reshape", np.asarray(net.value((1, frames), lambda: mean.value.reshape(1, frames)), np.float32),
                     "fp16", _name="alignment_heads_weights", x=mean, shape=[1, frames])
    p.output(heads_out, atol=2e-3, rtol=2e-2)
    return p


def lookup_decoder_program(vocab, embed, positions, frames, width, cache_dtype, rng):
    """A decoder with the real inputs and outputs whose step outputs are rows
    of fixed tables picked by the input token: a scripted decoder that runs
    through the executor."""
    p = Program()
    ids = p.input("input_ids", np.array([3], np.int32), "int32")
    p.input("cache_length", np.array([0], np.int32), "int32")
    p.input("key_cache", np.zeros((1, embed, 1, positions)), cache_dtype)
    p.input("value_cache", np.zeros((1, embed, 1, positions)), cache_dtype)
    p.input("kv_cache_update_mask", np.zeros((1, positions), np.int32), "int32")
    p.input("encoder_output_embeds", np.zeros((1, width, 1, frames)), "fp16")
    p.input("decoder_key_padding_mask", np.zeros((1, positions)), cache_dtype)

    def lookup(name, columns, shape, dtype):
        table = p.const((rng.standard_normal((vocab, columns))).astype(np.float32), dtype, blob=True)
        row = p.op("gather", table.value[ids.value], dtype, x=table, indices=ids, axis=0)
        out = p.op("reshape", row.value.reshape(shape), dtype, _name=name, x=row, shape=list(shape))
        p.output(out, atol=1e-3, rtol=1e-3)

    lookup("logits", vocab, (1, 1, vocab), "fp16")
    lookup("key_cache_updates", embed, (1, embed, 1, 1), cache_dtype)
    lookup("value_cache_updates", embed, (1, embed, 1, 1), cache_dtype)
    lookup("alignment_heads_weights", frames, (1, frames), "fp16")
    return p


def stateful_decoder_program(net, frames, width, heads, layers):
    """The same decoder shape with its self-attention caches kept in states, as
    stateful Whisper decoders keep them: each step's key and value go into
    position `cache_length` (slice_update, then write_state), the padding mask
    hides the positions not yet written, and attention over a cache is the
    chain of matmul, scaling, mask, softmax and matmul. Gives the logits in
    float32. No reference numbers: its tests compare it with itself."""
    p = net.p
    head = width // heads
    token = p.input("input_ids", np.array([START_OF_TRANSCRIPT], np.int32), "int32")
    position = p.input("cache_length", np.array([0], np.int32), "int32")
    encoder = p.input("encoder_output_embeds", np.zeros((1, width, 1, frames), np.float32), "fp32")
    padding_mask = p.input("decoder_key_padding_mask", np.zeros((1, CONTEXT), np.float32), "fp16")
    zeros = lambda *shape: (lambda: np.zeros(shape, np.float32))
    embedding = net.weight(VOCABULARY, width, s=0.5)
    positions = net.weight(CONTEXT, width, s=0.1)
    x = net.op("gather", (1, width), zeros(1, width), x=embedding, indices=token, axis=0)
    x = net.add(x, net.op("gather", (1, width), zeros(1, width), x=positions, indices=position, axis=0))
    hidden = net.reshape(padding_mask, (1, 1, 1, CONTEXT))
    memory = net.transpose(net.reshape(net.op("cast", (1, width, 1, frames), zeros(1, width, 1, frames), x=encoder,
                                              dtype="fp16"), (1, width, frames)), (0, 2, 1))
    factor = p.const(np.float32(1 / np.sqrt(head)), "fp16")
    begin = p.op("concat", np.zeros(4, np.int32), "int32", values=(p.const(np.array([0, 0], np.int32)), position,
                 p.const(np.array([0], np.int32))), axis=0)
    end = p.op("add", np.zeros(4, np.int32), "int32", x=begin, y=p.const(np.array([1, heads, 1, head], np.int32)))
    cache_shape = (1, heads, CONTEXT, head)

    def attend(q, keys, values, scores_mask=None, keys_turned=False):
        scores = net.mul(net.matmul(q, keys, transpose_y=not keys_turned), factor)
        if scores_mask is not None:
            scores = net.add(scores, scores_mask)
        return net.matmul(net.softmax(scores), values, transpose_y=keys_turned)

    for layer in range(layers):
        n = net.norm(x)
        q = net.reshape(net.linear(n, net.weight(width, width), net.weight(width, s=0.1)), (1, heads, 1, head))
        caches = []
        for kind, bias in (("key", False), ("value", True)):
            new = net.reshape(net.linear(n, net.weight(width, width), net.weight(width, s=0.1) if bias else None),
                              (1, heads, 1, head))
            state = p.state(f"{kind}_cache_{layer}", cache_shape, "fp16")
            current = net.op("read_state", cache_shape, zeros(*cache_shape), input=state)
            updated = net.op("slice_update", cache_shape, zeros(*cache_shape), x=current, update=new, begin=begin, end=end)
            p.statement(f'write_state(data = {updated.name}, input = {state.name})[name = string("write_{state.name}")];')
            caches.append(updated)
        att = attend(q, caches[0], caches[1], hidden)
        x = net.add(x, net.linear(net.reshape(att, (1, width)), net.weight(width, width), net.weight(width, s=0.1)))

        n = net.norm(x)
        q = net.reshape(net.linear(n, net.weight(width, width), net.weight(width, s=0.1)), (1, heads, 1, head))
        ck = net.transpose(net.reshape(net.linear(memory, net.weight(width, width)), (1, frames, heads, head)),
                           (0, 2, 3, 1))
        cv = net.transpose(net.reshape(net.linear(memory, net.weight(width, width), net.weight(width, s=0.1)),
                                       (1, frames, heads, head)), (0, 2, 3, 1))
        att = attend(q, ck, cv, keys_turned=True)
        x = net.add(x, net.linear(net.reshape(att, (1, width)), net.weight(width, width), net.weight(width, s=0.1)))

        n = net.norm(x)
        m = net.gelu(net.linear(n, net.weight(4 * width, width), net.weight(4 * width, s=0.1)))
        x = net.add(x, net.linear(m, net.weight(width, 4 * width), net.weight(width, s=0.1)))

    logits = net.reshape(net.linear(net.norm(x), embedding), (1, 1, VOCABULARY))
    p.output(p.op("cast", np.zeros((1, 1, VOCABULARY), np.float32), "fp32", _name="logits", x=logits, dtype="fp32"))
    return p


def speaking_decoder_program(line, embed, frames, width):
    """A decoder with the real inputs and outputs that says a fixed line: the
    token it is given picks its place in the line, and that place, through the
    output projection, makes the line's next token all but certain. Any other
    token (a prompt's) is as sure of the line's second token, so the decoder's
    check of its first prediction passes whatever the prompt. Its keys, values
    and alignment are zero. Random weights never end a window, so a program
    must say something for its transcript to pass the decoder's quality
    checks."""
    if len(set(line[:-1])) != len(line) - 1:
        sys.exit("a spoken line cannot give one token two successors")
    places = len(line)
    picks = np.zeros((VOCABULARY, places), np.float32)
    projection = np.zeros((VOCABULARY, places), np.float32)
    picks[:, places - 1] = 1
    projection[line[1], places - 1] = CERTAIN_LOGIT
    for place, (token, following) in enumerate(zip(line, line[1:])):
        picks[token, place] = 1
        picks[token, places - 1] = 0
        projection[following, place] = CERTAIN_LOGIT
    p = Program()
    ids = p.input("input_ids", np.array([line[0]], np.int32), "int32")
    p.input("cache_length", np.array([0], np.int32), "int32")
    p.input("key_cache", np.zeros((1, embed, 1, CONTEXT)), "fp16")
    p.input("value_cache", np.zeros((1, embed, 1, CONTEXT)), "fp16")
    p.input("kv_cache_update_mask", np.zeros((1, CONTEXT), np.int32), "int32")
    p.input("encoder_output_embeds", np.zeros((1, width, 1, frames)), "fp16")
    p.input("decoder_key_padding_mask", np.zeros((1, CONTEXT)), "fp16")
    table = p.const(picks, "fp16", blob=True)
    place = p.op("gather", picks[ids.value], "fp16", x=table, indices=ids, axis=0)

    def projected(name, weights, shape, atol):
        weight = p.const(weights, "fp16", blob=True)
        row = p.op("linear", place.value @ weights.T, "fp16", x=place, weight=weight)
        out = p.op("reshape", row.value.reshape(shape), "fp16", _name=name, x=row, shape=list(shape))
        p.output(out, atol=atol, rtol=1e-3)

    projected("logits", projection, (1, 1, VOCABULARY), 1e-2)
    projected("key_cache_updates", np.zeros((embed, places), np.float32), (1, embed, 1, 1), 1e-3)
    projected("value_cache_updates", np.zeros((embed, places), np.float32), (1, embed, 1, 1), 1e-3)
    projected("alignment_heads_weights", np.zeros((frames, places), np.float32), (1, frames), 1e-3)
    return p


def main():
    speaking = [a.split("=", 1)[1] for a in sys.argv[1:] if a.startswith("--speaking=")]
    arguments = [a for a in sys.argv[1:] if a != "--no-reference" and not a.startswith("--speaking=")]
    if len(arguments) != 2 or arguments[1] not in SIZES:
        sys.exit(f"usage: {sys.argv[0]} OUTPUT_FOLDER {{{','.join(SIZES)}}} [--no-reference] [--speaking=IDS]")
    folder, size = arguments
    compute = "--no-reference" not in sys.argv
    samples, mels, width, heads, layers, decoder_layers = SIZES[size]
    rng = np.random.default_rng(20250101)
    t = np.arange(samples) / 16000.0
    audio = (0.3 * np.sin(2 * np.pi * 440 * t) * np.sin(2 * np.pi * 1.5 * t) + 0.01 * rng.standard_normal(samples))
    audio = audio.astype(np.float32)
    mel = mel_program(samples, mels, audio)
    mel.write(os.path.join(folder, "MelSpectrogram.mlmodelc"))
    features = mel.outputs[0][0].value
    frames = samples // HOP // 2
    encoder = encoder_program(Net(rng, compute), features, frames, width, heads, layers)
    encoder.write(os.path.join(folder, "AudioEncoder.mlmodelc"))
    embeddings = np.asarray(encoder.outputs[0][0].value)
    if not compute:
        embeddings = rng.standard_normal((1, width, 1, frames)).astype(np.float32)
    if speaking:
        line = [int(token) for token in speaking[0].split(",")]
        decoder = speaking_decoder_program(line, decoder_layers * width, frames, width)
    else:
        decoder = decoder_program(Net(rng, compute), embeddings, width, heads, decoder_layers)
    decoder.write(os.path.join(folder, "TextDecoder.mlmodelc"))
    if size == "test":
        stateful = stateful_decoder_program(Net(rng, compute=False, opset="ios18"), frames, width, heads, decoder_layers)
        stateful.write(os.path.join(folder, "StatefulTextDecoder.mlmodelc"))
        for dtype in ("fp16", "fp32"):
            lookup = lookup_decoder_program(40, 6, 12, frames, width, dtype, rng)
            lookup.write(os.path.join(folder, f"LookupDecoder-{dtype}.mlmodelc"))


if __name__ == "__main__":
    main()
