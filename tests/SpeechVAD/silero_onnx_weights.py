"""Writes the 16 kHz weights of a published Silero VAD v5 ONNX file as the
model.safetensors our Silero network loads.

Usage: silero_onnx_weights.py MODEL.onnx OUT.safetensors
Only the graph's initializers are read (raw float32 tensors), with a few
lines of protobuf wire-format decoding; convolution weights go from
[out, in, kernel] to [out, kernel, in] and the LSTM's two biases are summed.
"""
import json
import struct
import sys

import numpy as np


def varint(data, i):
    value = shift = 0
    while True:
        byte = data[i]
        i += 1
        value |= (byte & 0x7F) << shift
        shift += 7
        if byte < 0x80:
            return value, i


def fields(data):
    i = 0
    while i < len(data):
        key, i = varint(data, i)
        number, wire = key >> 3, key & 7
        if wire == 0:
            value, i = varint(data, i)
        elif wire == 1:
            value, i = data[i:i + 8], i + 8
        elif wire == 5:
            value, i = data[i:i + 4], i + 4
        elif wire == 2:
            length, i = varint(data, i)
            value, i = data[i:i + length], i + length
        else:
            raise SystemExit("unsupported protobuf wire type %d" % wire)
        yield number, wire, value


def tensor(data):
    dims, name, raw, dtype = [], "", b"", 0
    for number, wire, value in fields(data):
        if number == 1 and wire == 2:
            j = 0
            while j < len(value):
                d, j = varint(value, j)
                dims.append(d)
        elif number == 1:
            dims.append(value)
        elif number == 2:
            dtype = value
        elif number == 8:
            name = value.decode()
        elif number == 9:
            raw = value
    if dtype != 1:  # the graph's integer constants: shapes, axes, the rate
        return name, None
    return name, np.frombuffer(raw, dtype="<f4").reshape(dims)


def initializers(path):
    with open(path, "rb") as f:
        model = f.read()
    result = {}
    for number, _, graph in fields(model):
        if number == 7:  # ModelProto.graph
            for field, _, value in fields(graph):
                if field == 5:  # GraphProto.initializer
                    name, array = tensor(value)
                    if array is not None:
                        result[name] = array
    return result


def convert(onnx):
    w = {"stft.weight": onnx["model.stft.forward_basis_buffer"].transpose(0, 2, 1)}
    for k in range(4):
        w[f"encoder.{k}.weight"] = onnx[f"model.encoder.{k}.reparam_conv.weight"].transpose(0, 2, 1)
        w[f"encoder.{k}.bias"] = onnx[f"model.encoder.{k}.reparam_conv.bias"]
    w["lstm.Wx"] = onnx["model.decoder.rnn.weight_ih"]
    w["lstm.Wh"] = onnx["model.decoder.rnn.weight_hh"]
    w["lstm.bias"] = onnx["model.decoder.rnn.bias_ih"] + onnx["model.decoder.rnn.bias_hh"]
    w["decoder.weight"] = onnx["model.decoder.decoder.2.weight"].transpose(0, 2, 1)
    w["decoder.bias"] = onnx["model.decoder.decoder.2.bias"]
    return w


def write(path, arrays):
    header, blobs, offset = {}, [], 0
    for name, array in arrays.items():
        blob = np.ascontiguousarray(array, dtype="<f4").tobytes()
        header[name] = {"dtype": "F32", "shape": list(array.shape), "data_offsets": [offset, offset + len(blob)]}
        blobs.append(blob)
        offset += len(blob)
    text = json.dumps(header).encode()
    with open(path, "wb") as f:
        f.write(struct.pack("<Q", len(text)) + text + b"".join(blobs))


def main():
    source, target = sys.argv[1:3]
    write(target, convert(initializers(source)))


if __name__ == "__main__":
    main()
