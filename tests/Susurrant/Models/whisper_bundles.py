#!/usr/bin/python3
"""Writes Whisper-shaped ML Program bundles with random weights.

Usage: whisper_bundles.py OUTPUT_FOLDER SIZE

SIZE is "test" (tiny widths over a two-second window) or a Whisper shape
("tiny", "large-v3-turbo"). OUTPUT_FOLDER gets MelSpectrogram.mlmodelc and
AudioEncoder.mlmodelc, each with case.json and the input and expected output
tensors that numpy computed, in the layout of the Core ML tests' generator.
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
    # samples, mels, width, heads, encoder layers
    "test": (32000, 80, 32, 2, 2),
    "tiny": (480000, 80, 384, 6, 4),
    "large-v3-turbo": (480000, 128, 1280, 20, 32),
}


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


def encoder_program(mel_input, frames, width, heads, layers, rng):
    """Two convolutions (the second of stride 2), learned positions, pre-norm
    blocks of self-attention and MLP, a final norm; embeddings [1, width, 1, frames]."""
    p = Program()
    mels = mel_input.shape[1]
    scale = 0.05

    def weight(*shape, s=scale):
        return p.const((rng.standard_normal(shape) * s).astype(np.float32), "fp16", blob=True)

    def op(kind, ref, **arguments):
        return p.op(kind, np.asarray(ref, dtype=np.float32), "fp16", **arguments)

    def linear(x, w, b=None):
        ref = x.value @ w.value.T + (b.value if b is not None else 0)
        arguments = {"x": x, "weight": w}
        if b is not None:
            arguments["bias"] = b
        return op("linear", ref, **arguments)

    def norm(x):
        g = p.const(1 + (rng.standard_normal(width) * 0.1).astype(np.float32), "fp16", blob=True)
        b = p.const((rng.standard_normal(width) * 0.1).astype(np.float32), "fp16", blob=True)
        return op("layer_norm", layer_norm(x.value, -1, g.value, b.value, 1e-5), x=x, axes=[-1], gamma=g, beta=b,
                  epsilon=1e-5)

    def conv(x, w, b, stride):
        ref = mil_cases.conv_ref(x.value, w.value, (stride,), [(1, 1)], (1,), 1, b.value)
        return op("conv", ref, x=x, weight=w, bias=b, strides=[stride], pad_type="custom", pad=[1, 1], dilations=[1],
                  groups=1)

    def add(a, b):
        return op("add", a.value + b.value, x=a, y=b)

    def gelu(x):
        return op("gelu", gelu_exact(x.value.astype(np.float64)), x=x, mode="EXACT")

    def heads_of(t):
        head = width // heads
        r = op("reshape", t.value.reshape(1, frames, heads, head), x=t, shape=[1, frames, heads, head])
        return op("transpose", r.value.transpose(0, 2, 1, 3), x=r, perm=[0, 2, 1, 3])

    mel = p.input("melspectrogram_features", mel_input)
    x16 = p.op("cast", mel.value.astype(np.float16).astype(np.float32), "fp16", x=mel, dtype="fp16")
    x16 = op("squeeze", x16.value.reshape(1, mels, 2 * frames), x=x16, axes=[2])
    h = gelu(conv(x16, weight(width, mels, 3), weight(width), 1))
    h = gelu(conv(h, weight(width, width, 3, s=0.03), weight(width), 2))
    h = op("transpose", h.value.transpose(0, 2, 1), x=h, perm=[0, 2, 1])
    h = add(h, weight(frames, width, s=0.5))
    for _ in range(layers):
        n1 = norm(h)
        q, k, v = (heads_of(linear(n1, weight(width, width), weight(width))) for _ in range(3))
        att = op("scaled_dot_product_attention", mil_cases.attention_ref(q.value, k.value, v.value), query=q, key=k,
                 value=v)
        att = op("transpose", att.value.transpose(0, 2, 1, 3), x=att, perm=[0, 2, 1, 3])
        att = op("reshape", att.value.reshape(1, frames, width), x=att, shape=[1, frames, width])
        h = add(h, linear(att, weight(width, width), weight(width)))
        m = gelu(linear(norm(h), weight(4 * width, width), weight(4 * width)))
        h = add(h, linear(m, weight(width, 4 * width, s=0.025), weight(width)))
    out = norm(h)
    out = op("transpose", out.value.transpose(0, 2, 1), x=out, perm=[0, 2, 1])
    out = op("expand_dims", out.value[:, :, None, :], x=out, axes=[2])
    final = p.op("cast", out.value, "fp32", _name="encoder_output_embeds", x=out, dtype="fp32")
    p.output(final, atol=5e-3, rtol=5e-3)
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


def main():
    if len(sys.argv) != 3 or sys.argv[2] not in SIZES:
        sys.exit(f"usage: {sys.argv[0]} OUTPUT_FOLDER {{{','.join(SIZES)}}}")
    folder, size = sys.argv[1], sys.argv[2]
    samples, mels, width, heads, layers = SIZES[size]
    rng = np.random.default_rng(20250101)
    t = np.arange(samples) / 16000.0
    audio = (0.3 * np.sin(2 * np.pi * 440 * t) * np.sin(2 * np.pi * 1.5 * t) + 0.01 * rng.standard_normal(samples))
    audio = audio.astype(np.float32)
    mel = mel_program(samples, mels, audio)
    mel.write(os.path.join(folder, "MelSpectrogram.mlmodelc"))
    features = mel.outputs[0][0].value
    encoder = encoder_program(features, samples // HOP // 2, width, heads, layers, rng)
    encoder.write(os.path.join(folder, "AudioEncoder.mlmodelc"))
    if size == "test":
        for dtype in ("fp16", "fp32"):
            decoder = lookup_decoder_program(40, 6, 12, samples // HOP // 2, width, dtype, rng)
            decoder.write(os.path.join(folder, f"LookupDecoder-{dtype}.mlmodelc"))


if __name__ == "__main__":
    main()
