"""Reference outputs for the MLX layer tests, computed with numpy in float64.

Usage: references.py CASE INPUT.safetensors OUTPUT.safetensors
The test writes its inputs (and the layer's parameters) to INPUT; this
script writes the expected result under the name "expected".
"""
import json
import struct
import sys

import numpy as np

DTYPES = {"F32": np.float32, "I32": np.int32, "U32": np.uint32}


def read(path):
    with open(path, "rb") as f:
        data = f.read()
    (length,) = struct.unpack("<Q", data[:8])
    header = json.loads(data[8:8 + length])
    body = data[8 + length:]
    arrays = {}
    for name, entry in header.items():
        if name == "__metadata__":
            continue
        start, stop = entry["data_offsets"]
        raw = np.frombuffer(body[start:stop], dtype=DTYPES[entry["dtype"]])
        arrays[name] = raw.reshape(entry["shape"]).astype(np.float64 if entry["dtype"] == "F32" else raw.dtype)
    meta = header.get("__metadata__", {})
    return arrays, meta


def write(path, array):
    array = np.ascontiguousarray(array, dtype=np.float32)
    header = {"expected": {"dtype": "F32", "shape": list(array.shape), "data_offsets": [0, array.nbytes]}}
    text = json.dumps(header).encode()
    with open(path, "wb") as f:
        f.write(struct.pack("<Q", len(text)) + text + array.tobytes())


def sigmoid(v):
    return 1.0 / (1.0 + np.exp(-v))


def lstm(x, wx, wh, bias):
    batch, steps, _ = x.shape
    hidden = wh.shape[1]
    h = np.zeros((batch, hidden))
    c = np.zeros((batch, hidden))
    out = []
    for t in range(steps):
        z = x[:, t, :] @ wx.T + bias + h @ wh.T
        i, f, g, o = (z[:, k * hidden:(k + 1) * hidden] for k in range(4))
        c = sigmoid(f) * c + sigmoid(i) * np.tanh(g)
        h = sigmoid(o) * np.tanh(c)
        out.append(h)
    return np.stack(out, axis=1)


def attention(q, k, v, query_heads, kv_heads, head_dim, scale, mask):
    batch, lq, _ = q.shape
    lk = k.shape[1]
    qh = q.reshape(batch, lq, query_heads, head_dim).transpose(0, 2, 1, 3)
    kh = k.reshape(batch, lk, kv_heads, head_dim).transpose(0, 2, 1, 3)
    vh = v.reshape(batch, lk, kv_heads, head_dim).transpose(0, 2, 1, 3)
    group = query_heads // kv_heads
    kh = np.repeat(kh, group, axis=1)
    vh = np.repeat(vh, group, axis=1)
    scores = scale * qh @ kh.transpose(0, 1, 3, 2) + mask
    scores -= scores.max(axis=-1, keepdims=True)
    weights = np.exp(scores)
    weights /= weights.sum(axis=-1, keepdims=True)
    out = weights @ vh
    return out.transpose(0, 2, 1, 3).reshape(batch, lq, query_heads * head_dim)


def unpack(words, bits):
    """Values of `bits` bits, lowest bits of each uint32 word first."""
    per_word = 32 // bits
    shifts = np.arange(per_word, dtype=np.uint64) * bits
    values = (words.astype(np.uint64)[..., None] >> shifts) & ((1 << bits) - 1)
    return values.reshape(*words.shape[:-1], words.shape[-1] * per_word).astype(np.float64)


def dequantize(words, scales, biases, group, bits):
    q = unpack(words, bits)
    rows, width = q.shape
    groups = q.reshape(rows, width // group, group)
    return (groups * scales[..., None] + biases[..., None]).reshape(rows, width)


def main():
    case, source, target = sys.argv[1:4]
    a, meta = read(source)
    m = {key: float(value) for key, value in meta.items()}
    if case == "lstm":
        result = lstm(a["x"], a["Wx"], a["Wh"], a["bias"])
    elif case == "bilstm":
        forward = lstm(a["x"], a["fWx"], a["fWh"], a["fbias"])
        backward = lstm(a["x"][:, ::-1, :], a["bWx"], a["bWh"], a["bbias"])[:, ::-1, :]
        result = np.concatenate([forward, backward], axis=-1)
    elif case == "attention":
        mask = a.get("mask", np.zeros(1))
        result = attention(a["q"], a["k"], a["v"], int(m["queryHeads"]), int(m["kvHeads"]), int(m["headDim"]),
                           m["scale"], mask)
    elif case == "embedding":
        table = dequantize(a["weight"], a["scales"], a["biases"], int(m["group"]), int(m["bits"]))
        result = table[a["ids"].astype(np.int64)]
    elif case == "aslinear":
        table = dequantize(a["weight"], a["scales"], a["biases"], int(m["group"]), int(m["bits"]))
        result = a["x"] @ table.T
    else:
        raise SystemExit("unknown case " + case)
    write(target, result)


if __name__ == "__main__":
    main()
