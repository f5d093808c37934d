"""Reference products for the GEMM tests, computed with numpy in float64.

Usage: gemm_reference.py CASE INPUT.safetensors OUTPUT.safetensors
INPUT holds a, b and c as stored (row-major) and, as metadata, the
transposes and beta; OUTPUT gets op(a) @ op(b) + beta * c as "expected".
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
    return arrays, header.get("__metadata__", {})


def write(path, array):
    array = np.ascontiguousarray(array, dtype=np.float32)
    header = {"expected": {"dtype": "F32", "shape": list(array.shape), "data_offsets": [0, array.nbytes]}}
    text = json.dumps(header).encode()
    with open(path, "wb") as f:
        f.write(struct.pack("<Q", len(text)) + text + array.tobytes())


def main():
    _, source, target = sys.argv[1:4]
    arrays, settings = read(source)
    a = arrays["a"].T if settings.get("transposeA") == "1" else arrays["a"]
    b = arrays["b"].T if settings.get("transposeB") == "1" else arrays["b"]
    write(target, a @ b + float(settings.get("beta", "0")) * arrays["c"])


if __name__ == "__main__":
    main()
