"""Writes stand-in Qwen3 Core ML decoder models with the published feature contracts.

Usage: make_coreml_decoder.py FOLDER TOKEN [BATCH MAX_SEQ]
embedding.mlmodelc looks ids up in a [151936, 8] table; decoder_part1 passes
the embeddings through as "hidden_state"; decoder_part2 scores the batch's
last row against a [151936, 8] table. The tables make the prompt's last
token (151704) predict TOKEN and TOKEN predict the end token 151645.
"""
import json
import os
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "Platform", "CoreML"))
from mil_cases import Program  # noqa: E402

VOCAB, HIDDEN = 151936, 8


def main():
    folder, token = sys.argv[1], int(sys.argv[2])
    batch = int(sys.argv[3]) if len(sys.argv) > 3 else 4
    max_seq = int(sys.argv[4]) if len(sys.argv) > 4 else 64
    embedding = np.zeros((VOCAB, HIDDEN), np.float32)
    embedding[151704, 0] = 1.0
    embedding[token, 1] = 1.0
    scores = np.zeros((VOCAB, HIDDEN), np.float32)
    scores[token, 0] = 1.0
    scores[151645, 1] = 1.0

    p = Program()
    ids = p.input("token_id", np.zeros((1, 1), np.int32), "int32")
    table = p.const(embedding, "fp32", blob=True)
    p.output(p.op("gather", np.zeros((1, 1, HIDDEN), np.float32), "fp32", _name="embedding", x=table, indices=ids, axis=0))
    p.write(os.path.join(folder, "embedding.mlmodelc"))

    for part in (1, 2):
        p = Program()
        embeds = p.input("input_embeds", np.zeros((1, batch, HIDDEN), np.float32))
        p.input("positions", np.zeros((batch,), np.int32), "int32")
        p.input("attention_mask", np.zeros((1, 1, batch, max_seq), np.float32))
        if part == 1:
            p.output(p.op("identity", np.zeros((1, batch, HIDDEN), np.float32), "fp32", _name="hidden_state", x=embeds))
        else:
            last = p.op("slice_by_index", np.zeros((1, 1, HIDDEN), np.float32), "fp32", x=embeds,
                        begin=[0, batch - 1, 0], end=[1, batch, HIDDEN])
            weight = p.const(scores, "fp32", blob=True)
            p.output(p.op("linear", np.zeros((1, 1, VOCAB), np.float32), "fp32", _name="logits", x=last, weight=weight))
        p.write(os.path.join(folder, f"decoder_part{part}.mlmodelc"))

    with open(os.path.join(folder, "config.json"), "w") as f:
        json.dump({"max_seq_length": max_seq, "vocab_size": VOCAB, "hidden_size": HIDDEN, "enumerated_t": [batch, 1]}, f)


if __name__ == "__main__":
    main()
