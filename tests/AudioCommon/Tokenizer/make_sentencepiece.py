"""Writes a SentencePiece model file in the Protocol Buffers wire format, by
hand, and a JSON list of the pieces a reader should find in it.

Usage: make_sentencepiece.py CASE MODEL_PATH EXPECTED_JSON_PATH
"""
import json
import struct
import sys


def varint(value):
    if value < 0:
        value += 1 << 64
    out = bytearray()
    while True:
        byte = value & 0x7F
        value >>= 7
        if value:
            out.append(byte | 0x80)
        else:
            out.append(byte)
            return bytes(out)


def key(field, wire_type):
    return varint(field << 3 | wire_type)


def length_delimited(field, payload):
    return key(field, 2) + varint(len(payload)) + payload


def piece(text=None, score=None, kind=None, extra=b""):
    body = b""
    if text is not None:
        body += length_delimited(1, text.encode("utf-8") if isinstance(text, str) else text)
    if score is not None:
        body += key(2, 5) + struct.pack("<f", score)
    if kind is not None:
        body += key(3, 0) + varint(kind)
    return length_delimited(1, body + extra)


def settings():
    # A trainer message (field 2) and a normalizer message (field 3), with nested fields of their own.
    trainer = length_delimited(1, b"corpus.txt") + key(3, 0) + varint(8000) + key(9, 1) + struct.pack("<d", 0.9995)
    normalizer = length_delimited(1, b"nmt_nfkc") + key(3, 0) + varint(1)
    return length_delimited(2, trainer), length_delimited(3, normalizer)


PIECES = [
    ("<unk>", 0.0, 2),
    ("<s>", 0.0, 3),
    ("\u2581the", -3.25, 1),
    ("\u2581Grüße", -10.5, 4),
    ("<0x0A>", 0.0, 6),
    ("▁你好", -7.75, 5),
]


def main():
    case, model_path, expected_path = sys.argv[1:4]
    trainer, normalizer = settings()
    pieces = [piece(text, score, kind) for text, score, kind in PIECES]
    expected = [[text, score, kind] for text, score, kind in PIECES]
    if case == "settings-first":
        data = trainer + normalizer + b"".join(pieces)
    elif case == "settings-last":
        data = b"".join(pieces) + trainer + normalizer
    elif case == "odd-pieces":
        # Only a text; repeated fields (last wins); an unknown field; a type 9;
        # invalid UTF-8; a group wire type ending the piece early.
        data = b"".join([
            piece("solo"),
            piece("first", 1.0, 1, extra=length_delimited(1, b"second") + key(2, 5) + struct.pack("<f", 2.5)),
            piece("spare", -1.0, 9, extra=key(7, 0) + varint(123)),
            piece(b"\xff\xfe", 4.0),
            piece("cut", 0.5, extra=key(5, 3) + key(3, 0) + varint(6)),
            piece("negative", 0.0, -2),
        ])
        expected = [["solo", 0.0, 1], ["second", 2.5, 1], ["spare", -1.0, 9], ["", 4.0, 1], ["cut", 0.5, 1],
                    ["negative", 0.0, -2]]
    elif case == "group-first":
        data = key(4, 3) + b"".join(pieces)
        expected = []
    elif case == "truncated":
        # The last piece's declared length runs past the end of the data.
        data = b"".join(pieces[:2]) + key(1, 2) + varint(200) + b"\x0a\x03abc"
        expected = expected[:2]
    else:
        raise SystemExit("unknown case " + case)
    with open(model_path, "wb") as f:
        f.write(data)
    with open(expected_path, "w") as f:
        json.dump(expected, f)


if __name__ == "__main__":
    main()
