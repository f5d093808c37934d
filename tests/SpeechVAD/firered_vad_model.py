#!/usr/bin/python3
"""Writes a small fireredvad.mlmodelc with the real model's input and output.

Usage: firered_vad_model.py OUTPUT_FOLDER [OUTPUT_NAME]

The program takes "features" [1, T, 80] for any T and gives one probability
per frame, [1, T, 1]: the logistic of half the frame's mean log-mel value
less 2, so silence (about −16) scores near 0 and speech near 1. OUTPUT_NAME
renames the output, for a bundle that lacks "probabilities".
"""

import os
import re
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "Platform", "CoreML"))
from mil_cases import Program  # noqa: E402

# Frames of the nominal shape the program is written for; the declarations
# then leave that dimension open.
NOMINAL = 997


def main(folder, output_name):
    p = Program()
    features = p.input("features", np.zeros((1, NOMINAL, 80), np.float32))
    weight = p.const(np.full((1, 80), 0.5 / 80, np.float32), "fp32", blob=True)
    bias = p.const(np.array([-2.0], np.float32), "fp32", blob=True)
    logits = p.op("linear", np.zeros((1, NOMINAL, 1), np.float32), "fp32", x=features, weight=weight, bias=bias)
    p.output(p.op("sigmoid", np.zeros((1, NOMINAL, 1), np.float32), "fp32", _name=output_name, x=logits))
    bundle = os.path.join(folder, "fireredvad.mlmodelc")
    p.write(bundle)
    path = os.path.join(bundle, "model.mil")
    with open(path) as f:
        text = re.sub(rf"\[1, {NOMINAL}, ", "[1, is0, ", f.read())
    with open(path, "w") as f:
        f.write(text)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else "probabilities")
