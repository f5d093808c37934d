"""Reference outputs for the Qwen3 speech-model tests, computed with numpy and torch in float64.

Usage: references.py CASE INPUT.safetensors OUTPUT.safetensors
The test writes its inputs to INPUT, with settings (such as the model file
written by make_model.py) in its metadata; this script writes "expected".
"""
import math
import sys

import numpy as np
import torch
import torch.nn.functional as F

from safetensors_io import read, write as write_arrays

torch.set_default_dtype(torch.float64)


def write(path, array):
    write_arrays(path, {"expected": np.asarray(array, dtype=np.float32)})


# ---- log-mel -----------------------------------------------------------------

def slaney_mel_to_hz(mel):
    return np.where(mel < 15.0, mel * 200.0 / 3.0, 1000.0 * np.exp((mel - 15.0) * np.log(6.4) / 27.0))


def mel_filters():
    freqs = np.arange(257) * 16000.0 / 512.0
    hz = slaney_mel_to_hz(np.linspace(0.0, 45.24564, 130))
    lower = (freqs[None, :] - hz[:-2, None]) / np.diff(hz)[:-1, None]
    upper = (hz[2:, None] - freqs[None, :]) / np.diff(hz)[1:, None]
    weights = np.maximum(0.0, np.minimum(lower, upper))
    return weights * (2.0 / (hz[2:] - hz[:-2]))[:, None]


def log_mel(x):
    n = len(x)
    left = [x[min(j, n - 1)] for j in range(200, 0, -1)]
    right = [x[max(n - 2 - k, 0)] for k in range(200)]
    padded = np.concatenate([left, x, right])
    frames = n // 160 + 1
    window = 0.5 * (1 - np.cos(2 * np.pi * np.arange(400) / 400))
    spectra = np.stack([np.fft.rfft(padded[t * 160:t * 160 + 400] * window, n=512) for t in range(frames)])
    power = 4.0 * np.abs(spectra) ** 2
    mel = np.log10(np.clip(power @ mel_filters().T, 1e-10, None))
    mel = np.maximum(mel, mel.max() - 8.0) * 0.25 + 1.0
    return mel[:n // 160].T


# ---- audio encoder -------------------------------------------------------------

def t(a):
    return torch.from_numpy(np.asarray(a, dtype=np.float64))


def gelu(x):
    return 0.5 * x * (1 + torch.erf(x / math.sqrt(2)))


def layer_norm(x, w, b, eps=1e-5):
    return F.layer_norm(x, (x.shape[-1],), t(w), t(b), eps)


def positions(length, width):
    half = width // 2
    inv = np.exp(np.arange(half) * (-np.log(10000.0) / (half - 1)))
    angle = np.arange(length)[:, None] * inv[None, :]
    return np.concatenate([np.sin(angle), np.cos(angle)], axis=1)


def encoder(w, prefix, mel, heads, pytorch_conv):
    frames = mel.shape[1]
    lengths = [100] * (-(-frames // 100))
    lengths[-1] = frames - 100 * (len(lengths) - 1)
    longest = max(lengths)
    chunks, start = [], 0
    for length in lengths:
        chunk = np.zeros((128, longest))
        chunk[:, :length] = mel[:, start:start + length]
        chunks.append(chunk)
        start += length
    x = t(np.stack(chunks))[:, None]  # [N, 1, 128, Lmax]
    for name in ["conv2d1", "conv2d2", "conv2d3"]:
        weight = w[prefix + name + ".weight"]
        if not pytorch_conv:
            weight = weight.transpose(0, 3, 1, 2)
        x = gelu(F.conv2d(x, t(weight), t(w[prefix + name + ".bias"]), stride=2, padding=1))
    n, channels, rows, width = x.shape
    x = x.permute(0, 3, 1, 2).reshape(n, width, channels * rows)
    x = x @ t(w[prefix + "conv_out.weight"]).T
    x = x + t(positions(width, x.shape[-1]))
    valid = [(length - 1) // 8 + 1 for length in lengths]
    h = torch.cat([x[j, :valid[j]] for j in range(n)])
    total = h.shape[0]
    window = max(valid) * 8
    block = np.arange(total) // window
    mask = t(np.where(block[:, None] == block[None, :], 0.0, -np.inf))
    d = h.shape[1]
    hd = d // heads
    for layer in range(sum(1 for k in w if k.startswith(prefix + "layers.") and k.endswith(".fc1.weight"))):
        p = f"{prefix}layers.{layer}."
        y = layer_norm(h, w[p + "self_attn_layer_norm.weight"], w[p + "self_attn_layer_norm.bias"])
        q, k, v = [(y @ t(w[p + f"self_attn.{n_}.weight"]).T + t(w[p + f"self_attn.{n_}.bias"])).reshape(total, heads, hd).transpose(0, 1)
                   for n_ in ["q_proj", "k_proj", "v_proj"]]
        scores = q @ k.transpose(1, 2) / math.sqrt(hd) + mask
        a = (torch.softmax(scores, -1) @ v).transpose(0, 1).reshape(total, d)
        h = h + a @ t(w[p + "self_attn.out_proj.weight"]).T + t(w[p + "self_attn.out_proj.bias"])
        y = layer_norm(h, w[p + "final_layer_norm.weight"], w[p + "final_layer_norm.bias"])
        y = gelu(y @ t(w[p + "fc1.weight"]).T + t(w[p + "fc1.bias"]))
        h = h + y @ t(w[p + "fc2.weight"]).T + t(w[p + "fc2.bias"])
    h = layer_norm(h, w[prefix + "ln_post.weight"], w[prefix + "ln_post.bias"])
    h = gelu(h @ t(w[prefix + "proj1.weight"]).T + t(w[prefix + "proj1.bias"]))
    return h @ t(w[prefix + "proj2.weight"]).T + t(w[prefix + "proj2.bias"])


# ---- text decoder ---------------------------------------------------------------

def unpack(words, bits):
    per_word = 32 // bits
    shifts = (np.arange(per_word, dtype=np.uint32) * bits)
    values = (words[..., None] >> shifts) & np.uint32(2 ** bits - 1)
    return values.reshape(words.shape[0], -1).astype(np.float64)


def matrix(w, name, bits=4, group=64):
    if name + ".scales" not in w:
        return w[name + ".weight"]
    q = unpack(w[name + ".weight"], bits)
    rows, cols = q.shape
    scales = np.repeat(w[name + ".scales"], group, axis=1)
    biases = np.repeat(w[name + ".biases"], group, axis=1)
    return q * scales + biases


def rms(x, weight, eps=1e-6):
    return x / torch.sqrt((x * x).mean(-1, keepdim=True) + eps) * t(weight)


def rope(x, theta=1000000.0):
    length, dim = x.shape[-2], x.shape[-1]
    half = dim // 2
    angle = torch.arange(length)[:, None] * t(theta ** (-2.0 * np.arange(half) / dim))[None, :]
    x1, x2 = x[..., :half], x[..., half:]
    return torch.cat([x1 * torch.cos(angle) - x2 * torch.sin(angle), x2 * torch.cos(angle) + x1 * torch.sin(angle)], -1)


def decoder(w, prefix, embeds, heads, kv_heads, head_dim):
    h = t(embeds)
    length = h.shape[0]
    causal = t(np.triu(np.full((length, length), -np.inf), 1))
    layers = sum(1 for k in w if k.startswith(prefix + "layers.") and k.endswith("input_layernorm.weight"))
    for layer in range(layers):
        p = f"{prefix}layers.{layer}."
        y = rms(h, w[p + "input_layernorm.weight"])
        q = (y @ t(matrix(w, p + "self_attn.q_proj")).T).reshape(length, heads, head_dim)
        k = (y @ t(matrix(w, p + "self_attn.k_proj")).T).reshape(length, kv_heads, head_dim)
        v = (y @ t(matrix(w, p + "self_attn.v_proj")).T).reshape(length, kv_heads, head_dim)
        q = rope(rms(q, w[p + "self_attn.q_norm.weight"]).transpose(0, 1))
        k = rope(rms(k, w[p + "self_attn.k_norm.weight"]).transpose(0, 1))
        v = v.transpose(0, 1)
        group = heads // kv_heads
        k, v = k.repeat_interleave(group, 0), v.repeat_interleave(group, 0)
        scores = q @ k.transpose(1, 2) / math.sqrt(head_dim) + causal
        a = (torch.softmax(scores, -1) @ v).transpose(0, 1).reshape(length, heads * head_dim)
        h = h + a @ t(matrix(w, p + "self_attn.o_proj")).T
        y = rms(h, w[p + "post_attention_layernorm.weight"])
        gate = y @ t(matrix(w, p + "mlp.gate_proj")).T
        up = y @ t(matrix(w, p + "mlp.up_proj")).T
        h = h + (F.silu(gate) * up) @ t(matrix(w, p + "mlp.down_proj")).T
    return rms(h, w[prefix + "norm.weight"])


def model_settings(meta):
    weights, _ = read(meta["model"])
    return weights, int(meta.get("heads", 2)), int(meta.get("kv_heads", 1)), int(meta.get("head_dim", 32))


def main():
    case, source, target = sys.argv[1:4]
    a, meta = read(source)
    if case == "mel":
        write(target, log_mel(a["samples"]))
    elif case == "encoder":
        w, _ = read(meta["model"])
        write(target, encoder(w, meta["prefix"], a["mel"], int(meta["encoder_heads"]), meta["prefix"].startswith("thinker")).numpy())
    elif case == "decoder":
        w, heads, kv_heads, head_dim = model_settings(meta)
        write(target, decoder(w, "model.", a["embeds"], heads, kv_heads, head_dim).numpy())
    elif case == "decoder_logits":
        w, heads, kv_heads, head_dim = model_settings(meta)
        hidden = decoder(w, "model.", a["embeds"], heads, kv_heads, head_dim)
        write(target, (hidden[-1] @ t(matrix(w, "model.embed_tokens")).T).numpy())
    elif case == "aligner_classes":
        w, heads, kv_heads, head_dim = model_settings(meta)
        audio = encoder(w, "thinker.audio_tower.", a["mel"], int(meta["encoder_heads"]), True)
        ids = a["ids"].astype(np.int64)
        table = t(w["thinker.model.embed_tokens.weight"])
        embeds = table[torch.from_numpy(ids)]
        start = int(np.argmax(ids == 151676))
        embeds = torch.cat([embeds[:start], audio, embeds[start + audio.shape[0]:]])
        hidden = decoder(w, "thinker.model.", embeds.numpy(), heads, kv_heads, head_dim)
        logits = hidden[torch.from_numpy(a["positions"].astype(np.int64))] @ t(w["thinker.lm_head.weight"]).T + t(w["thinker.lm_head.bias"])
        write(target, logits.argmax(-1).numpy().astype(np.float64))
    else:
        raise SystemExit("unknown case " + case)


if __name__ == "__main__":
    main()
