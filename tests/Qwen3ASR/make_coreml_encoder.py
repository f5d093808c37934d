"""Writes a stand-in Qwen3 Core ML encoder with the published feature contract.

Usage: make_coreml_encoder.py FOLDER [ROW_OFFSET [WIDTH]]
FOLDER/encoder.mlmodelc takes "mel" [1, 128, 3000] and "mel_length" [1] and
returns "audio_embeddings" [1, 390, WIDTH] (mel bins 0 to WIDTH − 1, 8 unless
given, of the first 390 frames, frames as rows) and "output_length" = mel_length · 13 // 100 − ROW_OFFSET.
"""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "Platform", "CoreML"))
from mil_cases import Program  # noqa: E402


def main():
    folder, offset = sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 0
    width = int(sys.argv[3]) if len(sys.argv) > 3 else 8
    p = Program()
    mel = p.input("mel", np.zeros((1, 128, 3000), np.float32))
    length = p.input("mel_length", np.zeros((1,), np.int32), "int32")
    rows = p.op("slice_by_index", np.zeros((1, width, 390), np.float32), "fp32", x=mel, begin=[0, 0, 0], end=[1, width, 390])
    p.output(p.op("transpose", np.zeros((1, 390, width), np.float32), "fp32", _name="audio_embeddings", x=rows, perm=[0, 2, 1]))
    scaled = p.op("mul", np.zeros((1,), np.int32), "int32", x=length, y=13)
    divided = p.op("floor_div", np.zeros((1,), np.int32), "int32", x=scaled, y=100)
    p.output(p.op("sub", np.zeros((1,), np.int32), "int32", _name="output_length", x=divided, y=offset))
    p.write(os.path.join(folder, "encoder.mlmodelc"))


if __name__ == "__main__":
    main()
