#!/usr/bin/python3
"""Writes a small ML Program bundle with the VAD model's inputs and outputs.

Usage: vad_model.py OUTPUT_FOLDER [OUTPUT_NAMES]

OUTPUT_NAMES, comma-separated, renames the three outputs (an empty name
leaves that output out), for bundles whose outputs are found by part of
their name or not at all.

The bundle takes audio_input [1, 4160], hidden_state and cell_state [1, 128]
and gives vad_output [1, 1], new_hidden_state and new_cell_state [1, 128].
Its probability is the last audio sample, so a chunk of one repeated value p
scores exactly p; its states come from random weights, so they show that the
context and both states reach the network in the right places. Beside the
bundle: two chunks and the numpy states after each, chunk by chunk.
"""

import os
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "Platform", "CoreML"))
from mil_cases import Program  # noqa: E402

RNG = np.random.default_rng(4096)
BUNDLE = "silero-vad-unified-256ms-v6.2.1.mlmodelc"


def f32(x):
    return np.asarray(x, dtype=np.float32)


def sigmoid(x):
    return 1.0 / (1.0 + np.exp(-x))


def weights():
    return {
        "audio": f32(RNG.standard_normal((128, 4160)) * 0.02),
        "bias": f32(RNG.standard_normal(128) * 0.1),
        "hidden": f32(RNG.standard_normal((128, 128)) * 0.1),
        "cell": f32(RNG.standard_normal((128, 128)) * 0.1),
    }


def reference(w, audio, hidden, cell):
    drive = audio.astype(np.float64) @ w["audio"].T + w["bias"]
    new_hidden = np.tanh(drive + hidden @ w["hidden"].T)
    new_cell = cell @ w["cell"].T + sigmoid(drive)
    return f32(audio[:, -1:]), f32(new_hidden), f32(new_cell)


def write_bundle(folder, w, names):
    p = Program()
    zeros = np.zeros((1, 128), np.float32)
    audio = p.input("audio_input", np.zeros((1, 4160), np.float32))
    hidden = p.input("hidden_state", zeros)
    cell = p.input("cell_state", zeros)
    prob, new_hidden, new_cell = reference(w, audio.value, hidden.value, cell.value)
    outputs = [p.op("slice_by_index", prob, "fp32", _name=names[0] or None, x=audio, begin=[0, 4159], end=[1, 4160])]
    wa, bias = p.const(w["audio"], "fp32", blob=True), p.const(w["bias"], "fp32", blob=True)
    drive = p.op("linear", np.zeros((1, 128), np.float32), "fp32", x=audio, weight=wa, bias=bias)
    recurrent = p.op("linear", zeros, "fp32", x=hidden, weight=p.const(w["hidden"], "fp32", blob=True))
    summed = p.op("add", zeros, "fp32", x=drive, y=recurrent)
    outputs.append(p.op("tanh", new_hidden, "fp32", _name=names[1] or None, x=summed))
    carried = p.op("linear", zeros, "fp32", x=cell, weight=p.const(w["cell"], "fp32", blob=True))
    gate = p.op("sigmoid", zeros, "fp32", x=drive)
    outputs.append(p.op("add", new_cell, "fp32", _name=names[2] or None, x=carried, y=gate))
    for var, name in zip(outputs, names):
        if name:
            p.output(var)
    bundle = os.path.join(folder, BUNDLE)
    os.makedirs(os.path.join(bundle, "weights"), exist_ok=True)
    with open(os.path.join(bundle, "model.mil"), "w") as f:
        f.write(p.text())
    with open(os.path.join(bundle, "weights", "weight.bin"), "wb") as f:
        f.write(p.weights.data)
    open(os.path.join(bundle, "coremldata.bin"), "wb").close()


def write_steps(folder, w):
    """A full chunk, then a 1000-sample one the manager extends with its last sample."""
    chunks = [f32(RNG.uniform(-0.5, 0.5, 4096)), f32(RNG.uniform(-0.5, 0.5, 1000))]
    hidden = np.zeros((1, 128))
    cell = np.zeros((1, 128))
    context = np.zeros(64, np.float32)
    for index, chunk in enumerate(chunks, start=1):
        chunk.tofile(os.path.join(folder, f"chunk{index}.f32"))
        full = np.concatenate((chunk, np.full(4096 - len(chunk), chunk[-1], np.float32)))
        audio = np.concatenate((context, full))[None, :]
        prob, hidden, cell = reference(w, audio, hidden, cell)
        prob.tofile(os.path.join(folder, f"probability{index}.f32"))
        hidden.tofile(os.path.join(folder, f"hidden{index}.f32"))
        cell.tofile(os.path.join(folder, f"cell{index}.f32"))
        context = full[-64:]


def main():
    folder = sys.argv[1]
    names = sys.argv[2].split(",") if len(sys.argv) > 2 else ["vad_output", "new_hidden_state", "new_cell_state"]
    w = weights()
    write_bundle(folder, w, names)
    write_steps(folder, w)


if __name__ == "__main__":
    main()
