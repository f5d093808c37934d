"""Writes tiny Qwen3 model weights with random values in the published key layout.

Usage: make_model.py KIND FOLDER SEED [TOKEN]
KIND recognizer: "audio_tower." encoder (MLX layout) and a 4-bit "model." decoder.
KIND echo: the recognizer's layout with a decoder whose layers add nothing and
whose embedding makes the prompt's last token predict TOKEN, then the end token.
KIND aligner: "thinker."-prefixed encoder (PyTorch convolution layout), float
decoder and the "lm_head." classification head.
The shapes are those of tests/Qwen3ASR/TinyModels.hpp.
"""
import sys

import numpy as np

from safetensors_io import write

ENCODER = dict(d_model=32, heads=4, ffn=64, layers=2, channels=8, output=64)
DECODER = dict(vocab=151936, hidden=64, layers=2, heads=2, kv_heads=1, head_dim=32, intermediate=128, group=64, bits=4)
CLASSES = 5000


def uniform(rng, shape, scale):
    return rng.uniform(-scale, scale, size=shape)


def encoder(rng, prefix, pytorch_conv):
    e = ENCODER
    w = {}
    for i, name in enumerate(["conv2d1", "conv2d2", "conv2d3"]):
        cin = 1 if i == 0 else e["channels"]
        shape = (e["channels"], cin, 3, 3) if pytorch_conv else (e["channels"], 3, 3, cin)
        w[f"{prefix}{name}.weight"] = uniform(rng, shape, 1.0 / np.sqrt(9 * cin))
        w[f"{prefix}{name}.bias"] = uniform(rng, (e["channels"],), 0.1)
    d = e["d_model"]
    w[prefix + "conv_out.weight"] = uniform(rng, (d, e["channels"] * 16), 1.0 / np.sqrt(e["channels"] * 16))
    w[prefix + "ln_post.weight"] = 1 + uniform(rng, (d,), 0.2)
    w[prefix + "ln_post.bias"] = uniform(rng, (d,), 0.2)
    w[prefix + "proj1.weight"] = uniform(rng, (d, d), 1.0 / np.sqrt(d))
    w[prefix + "proj1.bias"] = uniform(rng, (d,), 0.1)
    w[prefix + "proj2.weight"] = uniform(rng, (e["output"], d), 1.0 / np.sqrt(d))
    w[prefix + "proj2.bias"] = uniform(rng, (e["output"],), 0.1)
    for layer in range(e["layers"]):
        p = f"{prefix}layers.{layer}."
        for name in ["q_proj", "k_proj", "v_proj", "out_proj"]:
            w[p + f"self_attn.{name}.weight"] = uniform(rng, (d, d), 1.0 / np.sqrt(d))
            w[p + f"self_attn.{name}.bias"] = uniform(rng, (d,), 0.1)
        for name in ["self_attn_layer_norm", "final_layer_norm"]:
            w[p + f"{name}.weight"] = 1 + uniform(rng, (d,), 0.2)
            w[p + f"{name}.bias"] = uniform(rng, (d,), 0.2)
        w[p + "fc1.weight"] = uniform(rng, (e["ffn"], d), 1.0 / np.sqrt(d))
        w[p + "fc1.bias"] = uniform(rng, (e["ffn"],), 0.1)
        w[p + "fc2.weight"] = uniform(rng, (d, e["ffn"]), 1.0 / np.sqrt(e["ffn"]))
        w[p + "fc2.bias"] = uniform(rng, (d,), 0.1)
    return w


def pack(q, bits):
    """MLX's packing: value j of a row in word j // (32 // bits), lowest bits first."""
    per_word = 32 // bits
    rows, cols = q.shape
    q = q.astype(np.uint32).reshape(rows, cols // per_word, per_word)
    shifts = (np.arange(per_word, dtype=np.uint32) * bits).reshape(1, 1, per_word)
    return np.bitwise_or.reduce(q << shifts, axis=2).astype(np.uint32)


def quantized(rng, name, rows, cols, scale, zero=False):
    d = DECODER
    groups = cols // d["group"]
    q = rng.integers(0, 2 ** d["bits"], size=(rows, cols))
    scales = np.zeros((rows, groups)) if zero else rng.uniform(0.5, 1.5, size=(rows, groups)) * 2 * scale / (2 ** d["bits"] - 1)
    biases = np.zeros((rows, groups)) if zero else -scale + uniform(rng, (rows, groups), 0.1 * scale)
    return {name + ".weight": pack(q, d["bits"]), name + ".scales": scales, name + ".biases": biases}


def quantized_rows(values):
    """Rows quantized exactly as the generator's rule reads them back: s·q + β."""
    d = DECODER
    rows, cols = values.shape
    groups = values.reshape(rows, cols // d["group"], d["group"])
    low, high = groups.min(axis=2), groups.max(axis=2)
    scales = np.where(high > low, (high - low) / (2 ** d["bits"] - 1), 1.0)
    q = np.clip(np.round((groups - low[..., None]) / scales[..., None]), 0, 2 ** d["bits"] - 1).reshape(rows, cols)
    return pack(q, d["bits"]), scales, low


def decoder(rng, prefix, quantize, silent=False):
    d = DECODER
    h, qd, kvd = d["hidden"], d["heads"] * d["head_dim"], d["kv_heads"] * d["head_dim"]
    w = {}

    def linear(name, rows, cols, zero=False):
        scale = 1.0 / np.sqrt(cols)
        if quantize:
            w.update(quantized(rng, name, rows, cols, scale, zero))
        else:
            w[name + ".weight"] = np.zeros((rows, cols)) if zero else uniform(rng, (rows, cols), scale)

    if quantize:
        w.update(quantized(rng, prefix + "embed_tokens", d["vocab"], h, 1.0))
    else:
        w[prefix + "embed_tokens.weight"] = uniform(rng, (d["vocab"], h), 1.0)
    w[prefix + "norm.weight"] = 1 + uniform(rng, (h,), 0.2)
    for layer in range(d["layers"]):
        p = f"{prefix}layers.{layer}."
        linear(p + "self_attn.q_proj", qd, h)
        linear(p + "self_attn.k_proj", kvd, h)
        linear(p + "self_attn.v_proj", kvd, h)
        linear(p + "self_attn.o_proj", h, qd, silent)
        linear(p + "mlp.gate_proj", d["intermediate"], h)
        linear(p + "mlp.up_proj", d["intermediate"], h)
        linear(p + "mlp.down_proj", h, d["intermediate"], silent)
        for name, size in [("self_attn.q_norm", d["head_dim"]), ("self_attn.k_norm", d["head_dim"]),
                           ("input_layernorm", h), ("post_attention_layernorm", h)]:
            w[p + name + ".weight"] = 1 + uniform(rng, (size,), 0.2)
    return w


def echo_embedding(token):
    """Prompt end (151704) → token → end (151645) under the tied head."""
    d = DECODER
    table = np.zeros((d["vocab"], d["hidden"]))
    table[151704, 0] = 1.0
    table[token, 0], table[token, 1] = 2.0, 1.0
    table[151645, 0], table[151645, 1] = 1.0, 4.0
    weight, scales, biases = quantized_rows(table)
    return {"model.embed_tokens.weight": weight, "model.embed_tokens.scales": scales, "model.embed_tokens.biases": biases}


def main():
    kind, folder, seed = sys.argv[1], sys.argv[2], int(sys.argv[3])
    rng = np.random.default_rng(seed)
    if kind == "recognizer":
        weights = {**encoder(rng, "audio_tower.", False), **decoder(rng, "model.", True)}
    elif kind == "echo":
        weights = {**encoder(rng, "audio_tower.", False), **decoder(rng, "model.", True, silent=True)}
        weights.update(echo_embedding(int(sys.argv[4])))
        weights["model.norm.weight"] = np.ones(DECODER["hidden"])
    elif kind == "aligner":
        weights = {**encoder(rng, "thinker.audio_tower.", True), **decoder(rng, "thinker.model.", False)}
        weights["thinker.lm_head.weight"] = uniform(rng, (CLASSES, DECODER["hidden"]), 1.0 / np.sqrt(DECODER["hidden"]))
        weights["thinker.lm_head.bias"] = uniform(rng, (CLASSES,), 0.1)
    else:
        raise SystemExit("unknown kind " + kind)
    write(folder + "/model.safetensors", weights)


if __name__ == "__main__":
    main()
