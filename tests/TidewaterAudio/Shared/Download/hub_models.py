#!/usr/bin/python3
"""Writes small compiled ML Program bundles for the model hub tests.

Usage: hub_models.py OUTPUT_FOLDER BUNDLE_NAME...

OUTPUT_FOLDER/hub holds one bundle per name (coremldata.bin, model.mil,
weights/weight.bin): y = x * w over a [1, 4] input, w drawn by numpy.
OUTPUT_FOLDER/unsupported holds the same bundles with an operation the
executor lacks. OUTPUT_FOLDER/expected.json gives the input and, per bundle,
the output numpy computes.
"""

import json
import os
import struct
import sys

import numpy as np

PROGRAM = """program(1.3)
[buildInfo = dict<string, string>({{"coremlc-version", "3500.14.1"}})]
{{
    func main<ios17>(tensor<fp32, [1, 4]> x) {{
        tensor<fp32, [4]> w = const()[name = string("w"), val = tensor<fp32, [4]>(BLOBFILE(path = string("@model_path/weights/weight.bin"), offset = uint64(64)))];
        tensor<fp32, [1, 4]> y = {op}(x = x, y = w)[name = string("y")];
    }} -> (y);
}}
"""


def weight_file(values):
    payload = values.astype(np.float32).tobytes()
    header = struct.pack("<II", 1, 2) + bytes(56)
    record = struct.pack("<IIQQ", 0xDEADBEEF, 2, len(payload), 128) + bytes(40)
    return header + record + payload + bytes((-len(payload)) % 64)


def write_bundle(folder, op, weights):
    os.makedirs(os.path.join(folder, "weights"), exist_ok=True)
    with open(os.path.join(folder, "coremldata.bin"), "wb") as f:
        f.write(b"compiled model metadata")
    with open(os.path.join(folder, "model.mil"), "w") as f:
        f.write(PROGRAM.format(op=op))
    with open(os.path.join(folder, "weights", "weight.bin"), "wb") as f:
        f.write(weight_file(weights))


def main():
    out, names = sys.argv[1], sys.argv[2:]
    rng = np.random.default_rng(20250101)
    x = rng.standard_normal((1, 4)).astype(np.float32)
    expected = {"x": x.ravel().tolist(), "outputs": {}}
    for name in names:
        w = rng.standard_normal(4).astype(np.float32)
        write_bundle(os.path.join(out, "hub", name), "mul", w)
        write_bundle(os.path.join(out, "unsupported", name), "frobnicate", w)
        expected["outputs"][name] = (x * w).ravel().astype(np.float32).tolist()
    with open(os.path.join(out, "expected.json"), "w") as f:
        json.dump(expected, f)


main()
