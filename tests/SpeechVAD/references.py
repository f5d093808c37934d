"""Reference outputs for the voice-activity network tests, computed with numpy in float64.

Usage: references.py CASE INPUT.safetensors OUTPUT.safetensors
The test writes its inputs (and the network's parameters, under their own
keys) to INPUT; this script writes the expected result as "expected".
"""
import json
import struct
import sys

import numpy as np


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
        raw = np.frombuffer(body[start:stop], dtype=np.float32)
        arrays[name] = raw.reshape(entry["shape"]).astype(np.float64)
    return arrays


def write(path, array):
    array = np.ascontiguousarray(array, dtype=np.float32)
    header = {"expected": {"dtype": "F32", "shape": list(array.shape), "data_offsets": [0, array.nbytes]}}
    text = json.dumps(header).encode()
    with open(path, "wb") as f:
        f.write(struct.pack("<Q", len(text)) + text + array.tobytes())


def sigmoid(v):
    return 1.0 / (1.0 + np.exp(-v))


def lstm_steps(x, wx, wh, bias, h=None, c=None):
    """x [T, F]; every hidden state and the final cell state."""
    hidden = wh.shape[1]
    h = np.zeros(hidden) if h is None else h
    c = np.zeros(hidden) if c is None else c
    out = []
    for t in range(x.shape[0]):
        z = wx @ x[t] + bias + wh @ h
        i, f, g, o = (z[k * hidden:(k + 1) * hidden] for k in range(4))
        c = sigmoid(f) * c + sigmoid(i) * np.tanh(g)
        h = sigmoid(o) * np.tanh(c)
        out.append(h)
    return np.stack(out), c


def conv1d(x, weight, bias, stride, padding):
    """x [L, C], weight [O, K, C] (channel-last, as the network stores it)."""
    out_channels, kernel, _ = weight.shape
    x = np.pad(x, ((padding, padding), (0, 0)))
    frames = (x.shape[0] - kernel) // stride + 1
    y = np.stack([np.tensordot(weight, x[t * stride:t * stride + kernel], axes=([1, 2], [0, 1]))
                  for t in range(frames)])
    return y + bias if bias is not None else y


def silero(a):
    chunks = a["audio"].reshape(-1, 512)
    context = np.zeros(64)
    h = c = None
    probabilities = []
    for chunk in chunks:
        x = np.concatenate([context, chunk])
        context = chunk[-64:]
        x = np.concatenate([x, x[-2:-66:-1]])[:, None]
        spectrum = conv1d(x, a["stft.weight"], None, 128, 0)
        features = np.sqrt(spectrum[:, :129] ** 2 + spectrum[:, 129:] ** 2)
        for k, stride in enumerate([1, 2, 2, 1]):
            features = np.maximum(conv1d(features, a[f"encoder.{k}.weight"], a[f"encoder.{k}.bias"], stride, 1), 0)
        states, c = lstm_steps(features, a["lstm.Wx"], a["lstm.Wh"], a["lstm.bias"], h, c)
        h = states[-1]
        logit = conv1d(np.maximum(h, 0)[None, :], a["decoder.weight"], a["decoder.bias"], 1, 0)
        probabilities.append(sigmoid(logit[0, 0]))
    return np.array(probabilities)


def instance_norm(x, weight, bias):
    """x [T, C] normalised over time."""
    return (x - x.mean(axis=0)) / np.sqrt(x.var(axis=0) + 1e-5) * weight + bias


def max_pool(x, k, s):
    n = (x.shape[0] - k) // s + 1
    return np.stack([x[j * s:j * s + k].max(axis=0) for j in range(n)])


def leaky(x):
    return np.maximum(x, 0.01 * x)


def segmentation(a):
    out = []
    for w in a["audio"]:
        x = instance_norm(w[:, None], a["sincnet.wav_norm.weight"], a["sincnet.wav_norm.bias"])
        for k, stride in enumerate([10, 1, 1]):
            x = conv1d(x, a[f"sincnet.conv.{k}.weight"], a[f"sincnet.conv.{k}.bias"], stride, 0)
            if k == 0:
                x = np.abs(x)
            x = leaky(instance_norm(max_pool(x, 3, 3), a[f"sincnet.norm.{k}.weight"], a[f"sincnet.norm.{k}.bias"]))
        for k in range(4):
            f, b = f"lstm_fwd.layers.{k}.", f"lstm_bwd.layers.{k}."
            forward = lstm_steps(x, a[f + "Wx"], a[f + "Wh"], a[f + "bias"])[0]
            backward = lstm_steps(x[::-1], a[b + "Wx"], a[b + "Wh"], a[b + "bias"])[0][::-1]
            x = np.concatenate([forward, backward], axis=-1)
        for k in range(2):
            x = leaky(x @ a[f"linear.{k}.weight"].T + a[f"linear.{k}.bias"])
        z = x @ a["classifier.weight"].T + a["classifier.bias"]
        z = np.exp(z - z.max(axis=-1, keepdims=True))
        out.append(z / z.sum(axis=-1, keepdims=True))
    return np.stack(out)


def sortformer_mel(samples, n_mels=128, n_fft=400, hop=160, rate=16000):
    n, p = len(samples), n_fft // 2
    left = samples[np.clip(p - np.arange(p), 0, n - 1)]
    right = samples[np.clip(n - 2 - np.arange(p), 0, n - 1)]
    padded = np.concatenate([left, samples, right])
    window = 0.5 - 0.5 * np.cos(2 * np.pi * np.arange(n_fft) / (n_fft - 1))
    mel = lambda f: 2595 * np.log10(1 + f / 700)
    hz = 700 * (10 ** (mel(rate / 2) * np.arange(n_mels + 2) / (n_mels + 1) / 2595) - 1)
    f = np.arange(257) * rate / 512
    bank = np.stack([np.maximum(0, np.minimum((f - hz[b]) / (hz[b + 1] - hz[b]), (hz[b + 2] - f) / (hz[b + 2] - hz[b + 1])))
                     * 2 / (hz[b + 2] - hz[b]) for b in range(n_mels)])
    frames = (n + 2 * p - n_fft) // hop + 1
    out = []
    for t in range(frames):
        power = 4 * np.abs(np.fft.rfft(padded[t * hop:t * hop + n_fft] * window, 512)) ** 2
        out.append(np.log(np.maximum(bank @ power, 1e-10)))
    return np.stack(out)


def kaldi_fbank(samples):
    frames = (len(samples) - 400) // 160 + 1
    window = (0.5 - 0.5 * np.cos(2 * np.pi * np.arange(400) / 400)) ** 0.85
    mel = lambda f: 1127 * np.log(1 + f / 700)
    m = mel(20) + (mel(8000) - mel(20)) * np.arange(82) / 81
    hz = 700 * (np.exp(m / 1127) - 1)
    f = np.arange(257) * 31.25
    bank = np.zeros((80, 257))
    for b in range(80):
        left, centre, right = hz[b], hz[b + 1], hz[b + 2]
        rising = (f >= left) & (f <= centre)
        falling = (f > centre) & (f <= right)
        bank[b, rising] = (f[rising] - left) / (centre - left)
        bank[b, falling] = (right - f[falling]) / (right - centre)
    out = []
    for t in range(frames):
        x = samples[160 * t:160 * t + 400] * 32768
        x = x - x.mean()
        x = np.concatenate([[x[0] * (1 - 0.97)], x[1:] - 0.97 * x[:-1]]) * window
        power = np.abs(np.fft.rfft(x, 512)) ** 2
        energy = bank @ power
        out.append(np.where(energy > 2.0 ** -23, np.log(np.maximum(energy, 1e-30)), np.log(2.0 ** -23)))
    return np.stack(out)


def wespeaker_mel(x):
    n = len(x)
    y = np.concatenate([[x[0]], x[1:] - 0.97 * x[:-1]])
    left = y[np.minimum(200 - np.arange(200), n - 1)]
    right = y[np.maximum(n - 2 - np.arange(200), 0)]
    padded = np.concatenate([left, y, right])
    window = 0.54 - 0.46 * np.cos(2 * np.pi * np.arange(400) / 399)
    mel = lambda f: 2595 * np.log10(1 + f / 700)
    hz = 700 * (10 ** (np.linspace(mel(20), mel(8000), 82) / 2595) - 1)
    f = np.arange(257) * 31.25
    bank = np.stack([np.maximum(0, np.minimum((f - hz[j]) / (hz[j + 1] - hz[j]), (hz[j + 2] - f) / (hz[j + 2] - hz[j + 1])))
                     * 2 / (hz[j + 2] - hz[j]) for j in range(80)])
    frames = n // 160 + 1
    out = np.stack([np.log(np.maximum(bank @ (4 * np.abs(np.fft.rfft(padded[160 * t:160 * t + 400] * window, 512)) ** 2),
                                      1e-10)) for t in range(frames)])
    return out - out.mean(axis=0)


def wespeaker_network(a):
    import torch
    import torch.nn.functional as F

    def conv(x, key, stride, padding):
        w = torch.tensor(a[key + ".weight"]).permute(0, 3, 1, 2)
        return F.conv2d(x, w, torch.tensor(a[key + ".bias"]), stride=stride, padding=padding)

    x = torch.tensor(a["x"]).permute(0, 3, 2, 1)  # [1, T, 80, 1] -> [1, 1, 80, T]
    y = F.relu(conv(x, "conv1", 1, 1))
    for k, blocks in enumerate([3, 4, 6, 3]):
        for n in range(blocks):
            p = f"layer{k + 1}.{n}."
            stride = 2 if (n == 0 and k > 0) else 1
            out = conv(F.relu(conv(y, p + "conv1", stride, 1)), p + "conv2", 1, 1)
            short = conv(y, p + "shortcut", stride, 0) if (p + "shortcut.weight") in a else y
            y = F.relu(out + short)
    features = y.permute(0, 3, 1, 2).reshape(1, y.shape[3], -1)  # channel c at frequency f in c*10+f
    pooled = torch.cat([features.mean(1), torch.sqrt(features.var(1, unbiased=False) + 1e-10)], -1)
    e = pooled @ torch.tensor(a["embedding.weight"]).T + torch.tensor(a["embedding.bias"])
    return (e / torch.sqrt((e * e).sum(-1, keepdim=True) + 1e-10)).numpy()


def main():
    case, source, target = sys.argv[1:4]
    a = read(source)
    if case == "lstm":
        result = np.stack([lstm_steps(x, a["Wx"], a["Wh"], a["bias"])[0] for x in a["x"]])
    elif case == "bilstm":
        x = a["x"]
        for k in range(int(a["layers"][0])):
            p = f"{k}."
            forward = np.stack([lstm_steps(s, a[p + "fWx"], a[p + "fWh"], a[p + "fbias"])[0] for s in x])
            backward = np.stack([lstm_steps(s[::-1], a[p + "bWx"], a[p + "bWh"], a[p + "bbias"])[0][::-1] for s in x])
            x = np.concatenate([forward, backward], axis=-1)
        result = x
    elif case == "segmentation":
        result = segmentation(a)
    elif case == "sortformer_mel":
        result = sortformer_mel(a["audio"])
    elif case == "kaldi_fbank":
        result = kaldi_fbank(a["audio"])
    elif case == "wespeaker_mel":
        result = wespeaker_mel(a["audio"])
    elif case == "wespeaker_network":
        result = wespeaker_network(a)
    elif case == "silero":
        result = silero(a)
    else:
        raise SystemExit("unknown case " + case)
    write(target, result)


if __name__ == "__main__":
    main()
