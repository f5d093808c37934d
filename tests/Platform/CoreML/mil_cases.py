#!/usr/bin/python3
"""Writes small ML Program model folders and their expected outputs.

Usage: mil_cases.py OUTPUT_FOLDER GROUP

Every case is a folder with model.mil, weights/weight.bin, the input and
expected output tensors as raw little-endian files and case.json describing
them; OUTPUT_FOLDER/cases.json lists the cases of the group. Expected values
come from numpy alone, so they check the C++ executor independently.
"""

import json
import math
import os
import struct
import sys

import numpy as np

RNG = np.random.default_rng(20240611)

STORAGE = {"fp32": np.float32, "fp16": np.float16, "int32": np.int32, "bool": np.int32}


def tensor_type(dtype, shape):
    return f"tensor<{dtype}, [{', '.join(str(d) for d in shape)}]>"


def scalar_text(dtype, value):
    if dtype in ("fp32", "fp16"):
        value = float(np.float16(value)) if dtype == "fp16" else float(np.float32(value))
        if math.isinf(value):
            return "inf" if value > 0 else "-inf"
        return value.hex()
    if dtype == "bool":
        return "true" if value else "false"
    return str(int(value))


class Var:
    def __init__(self, name, value, dtype):
        self.name = name
        self.value = value
        self.dtype = dtype


class ListOf:
    """The reference value of an operation that gives back a list: only its declared type is needed."""

    def __init__(self, type_text):
        self.type_text = type_text


def declared_type(var):
    return var.value.type_text if isinstance(var.value, ListOf) else tensor_type(var.dtype, np.shape(var.value))


def result_var(name, value, dtype):
    return Var(name, value if isinstance(value, ListOf) else np.asarray(value), dtype)


class WeightWriter:
    """The weight file: a 64-byte header, then per blob a 64-byte record and its data, 64-byte aligned."""

    CODES = {"fp16": 1, "fp32": 2, "uint8": 3, "int8": 4, "int16": 6, "uint16": 7}

    def __init__(self):
        self.data = bytearray(struct.pack("<II", 1, 2) + bytes(56))

    def add(self, payload, dtype):
        record = len(self.data)
        self.data += struct.pack("<IIQQ", 0xDEADBEEF, self.CODES.get(dtype, 0), len(payload), record + 64) + bytes(40)
        self.data += payload + bytes((-len(payload)) % 64)
        return record


class Program:
    def __init__(self, opset="ios17"):
        self.opset = opset
        self.inputs = []
        self.lines = []
        self.weights = WeightWriter()
        self.counter = 0
        self.feeds = []
        self.outputs = []

    def fresh(self, prefix):
        self.counter += 1
        return f"{prefix}_{self.counter}"

    def input(self, name, value, dtype="fp32"):
        value = np.asarray(value).astype(STORAGE[dtype]) if dtype != "bool" else np.asarray(value).astype(bool)
        self.inputs.append(f"{tensor_type(dtype, value.shape)} {name}")
        self.feeds.append((name, dtype, value))
        return Var(name, value.astype(np.float32) if dtype == "fp16" else value, dtype)

    def literal(self, value, dtype):
        value = np.asarray(value)
        if value.ndim == 0:
            return f"{dtype}({scalar_text(dtype, value.item())})"
        items = ", ".join(scalar_text(dtype, v) for v in value.reshape(-1).tolist())
        return f"{tensor_type(dtype, value.shape)}([{items}])"

    def const(self, value, dtype=None, blob=False):
        if isinstance(value, str):
            name = self.fresh("text")
            self.lines.append(f'string {name} = const()[name = string("{name}"), val = string("{value}")];')
            return Var(name, value, "string")
        array = np.asarray(value)
        if dtype is None:
            dtype = "bool" if array.dtype == bool else ("int32" if np.issubdtype(array.dtype, np.integer) else "fp32")
        name = self.fresh("c")
        declared = tensor_type(dtype, array.shape) if (array.ndim > 0 or blob) else dtype
        if blob:
            payload = array.astype({"fp16": np.float16, "fp32": np.float32, "int8": np.int8, "uint8": np.uint8}[dtype]).tobytes()
            offset = self.weights.add(payload, dtype)
            text = f'{declared}(BLOBFILE(path = string("@model_path/weights/weight.bin"), offset = uint64({offset})))'
        else:
            text = self.literal(array, dtype)
        self.lines.append(f'{declared} {name} = const()[name = string("{name}"), val = {text}];')
        stored = array.astype(np.float16).astype(np.float32) if dtype == "fp16" else array
        return Var(name, stored, dtype)

    def argument(self, value):
        if isinstance(value, Var):
            return value.name
        if isinstance(value, tuple):
            return "(" + ", ".join(self.argument(v) for v in value) + ")"
        if isinstance(value, bool):
            return self.const(np.array(value), "bool").name
        if isinstance(value, int):
            return self.const(np.array(value, dtype=np.int32), "int32").name
        if isinstance(value, float):
            return self.const(np.array(value, dtype=np.float32), "fp32").name
        if isinstance(value, str):
            return self.const(value).name
        if isinstance(value, list):
            array = np.array(value)
            return self.const(array, "bool" if array.dtype == bool else "int32").name
        raise TypeError(value)

    def op(self, op_type, results, dtypes, _name=None, **arguments):
        """Adds one operation; `results` are its numpy reference values, one per output."""
        single = not isinstance(results, list)
        results = [results] if single else results
        dtypes = [dtypes] * len(results) if isinstance(dtypes, str) else dtypes
        text = ", ".join(f"{key} = {self.argument(value)}" for key, value in arguments.items())
        outs = [result_var(_name or self.fresh(op_type), r, d) for r, d in zip(results, dtypes)]
        declared = ", ".join(f"{declared_type(v)} {v.name}" for v in outs)
        self.lines.append(f'{declared} = {op_type}({text})[name = string("{outs[0].name}")];')
        return outs[0] if single else outs

    def constant_text(self, value, dtype, blob=False, packed=None):
        """A constant written inline in an argument or attribute; `packed` gives raw blob bytes."""
        array = np.asarray(value)
        declared = tensor_type(dtype, array.shape) if (array.ndim > 0 or blob) else dtype
        if blob or packed is not None:
            payload = packed if packed is not None else array.astype(
                {"fp16": np.float16, "fp32": np.float32, "int8": np.int8, "uint8": np.uint8}[dtype]).tobytes()
            offset = self.weights.add(payload, dtype)
            return f'{declared}(BLOBFILE(path = string("@model_path/weights/weight.bin"), offset = uint64({offset})))'
        return self.literal(array, dtype)

    def constexpr(self, op_type, result, dtype, as_attributes, **arguments):
        """A constant expression whose arguments are (text) constants; iOS 16 writes them as attributes."""
        name = self.fresh(op_type)
        text = ", ".join(f"{key} = {value}" for key, value in arguments.items())
        declared = tensor_type(dtype, np.shape(result))
        if as_attributes:
            self.lines.append(f'{declared} {name} = {op_type}()[{text}, name = string("{name}")];')
        else:
            self.lines.append(f'{declared} {name} = {op_type}({text})[name = string("{name}")];')
        return Var(name, np.asarray(result, dtype=np.float32), dtype)

    def state(self, name, shape, dtype="fp32"):
        self.inputs.append(f"state<{tensor_type(dtype, shape)}> {name}")
        return Var(name, np.zeros(shape, np.float32), dtype)

    def statement(self, text):
        """An operation with no outputs, such as write_state."""
        self.lines.append(text)

    def block(self, name, params, build):
        """A nested block: `build(*params)` adds its operations and returns the values it gives back."""
        saved, self.lines = self.lines, []
        results = build(*params)
        body = "\n".join("    " + line for line in self.lines)
        self.lines = saved
        signature = ", ".join(f"{declared_type(v)} {v.name}" for v in params)
        names = ", ".join(v.name for v in results)
        return f"{name}({signature}) {{\n{body}\n}} -> ({names});"

    def control(self, op_type, results, blocks, **arguments):
        """cond or while_loop: `results` are (name, value, dtype) of its outputs, `blocks` the block texts."""
        text = ", ".join(f"{key} = {self.argument(value)}" for key, value in arguments.items())
        outs = [result_var(name, value, dtype) for name, value, dtype in results]
        declared = ", ".join(f"{declared_type(v)} {v.name}" for v in outs)
        inner = "\n".join("    " + line for block in blocks for line in block.split("\n"))
        self.lines.append(f'{declared} = {op_type}({text})[name = string("{outs[0].name}")] {{\n{inner}\n}};')
        return outs

    def write_step(self, folder, index, feeds, outputs):
        """Inputs and expected outputs of one more prediction, as step_INDEX.json."""
        described = {"inputs": [], "outputs": []}
        for name, dtype, value in feeds:
            file = f"step{index}_input_{name}.bin"
            write_raw(os.path.join(folder, file), value, dtype)
            described["inputs"].append({"name": name, "dtype": dtype, "shape": list(np.shape(value)), "file": file})
        for name, dtype, value, atol, rtol in outputs:
            file = f"step{index}_expected_{name}.bin"
            write_raw(os.path.join(folder, file), value, dtype)
            described["outputs"].append({"name": name, "dtype": dtype, "shape": list(np.shape(value)), "file": file,
                                         "atol": atol, "rtol": rtol})
        with open(os.path.join(folder, f"step_{index}.json"), "w") as f:
            json.dump(described, f, indent=1)

    def output(self, var, atol=1e-5, rtol=1e-5):
        self.outputs.append((var, atol, rtol))

    def text(self):
        body = "\n".join("        " + line for line in self.lines)
        names = ", ".join(var.name for var, _, _ in self.outputs)
        return (
            "program(1.3)\n"
            '[buildInfo = dict<string, string>({{"coremlc-component-MIL", "3500.14.1"}, {"coremltools-version", "8.0"}})]\n'
            "{\n"
            f"    func main<{self.opset}>({', '.join(self.inputs)}) {{\n{body}\n    }} -> ({names});\n"
            "}\n"
        )

    def write(self, folder):
        os.makedirs(os.path.join(folder, "weights"), exist_ok=True)
        with open(os.path.join(folder, "model.mil"), "w") as f:
            f.write(self.text())
        with open(os.path.join(folder, "weights", "weight.bin"), "wb") as f:
            f.write(self.weights.data)
        described = {"inputs": [], "outputs": []}
        for name, dtype, value in self.feeds:
            file = f"input_{name}.bin"
            write_raw(os.path.join(folder, file), value, dtype)
            described["inputs"].append({"name": name, "dtype": dtype, "shape": list(value.shape), "file": file})
        for var, atol, rtol in self.outputs:
            file = f"expected_{var.name}.bin"
            write_raw(os.path.join(folder, file), var.value, var.dtype)
            described["outputs"].append({"name": var.name, "dtype": var.dtype, "shape": list(np.shape(var.value)),
                                         "file": file, "atol": atol, "rtol": rtol})
        with open(os.path.join(folder, "case.json"), "w") as f:
            json.dump(described, f, indent=1)


def write_raw(path, value, dtype):
    value = np.asarray(value)
    if dtype == "fp16":
        data = value.astype(np.float16).tobytes()
    elif dtype == "fp32":
        data = value.astype(np.float32).tobytes()
    else:
        data = value.astype(np.int32).tobytes()
    with open(path, "wb") as f:
        f.write(data)


def randn(*shape, scale=1.0):
    return (RNG.standard_normal(shape) * scale).astype(np.float32)


def f32(x):
    return np.asarray(x, dtype=np.float32)


# ---------------------------------------------------------------- elementwise

def binary_cases():
    cases = {}
    float_ops = {
        "add": np.add, "sub": np.subtract, "mul": np.multiply, "real_div": np.divide,
        "maximum": np.maximum, "minimum": np.minimum,
        "floor_div": lambda a, b: np.floor(a / b), "mod": lambda a, b: a - np.floor(a / b) * b,
    }
    # Shapes that broadcast in every way an operand can: same, trailing, middle, scalar.
    shapes = [((2, 3, 4), (2, 3, 4)), ((2, 3, 4), (4,)), ((2, 1, 4), (1, 3, 1)), ((3, 4), ())]
    p = Program()
    for op, fn in float_ops.items():
        for i, (sa, sb) in enumerate(shapes):
            a = p.input(f"{op}_a{i}", randn(*sa))
            b_value = randn(*sb) if sb else f32(1.5)
            if op in ("real_div", "floor_div", "mod"):
                b_value = np.where(np.abs(b_value) < 0.3, 0.7, b_value).astype(np.float32)
            b = p.input(f"{op}_b{i}", b_value.reshape(sb))
            p.output(p.op(op, fn(a.value, b.value).astype(np.float32), "fp32", x=a, y=b), atol=1e-5)
    x = p.input("pow_x", np.abs(randn(3, 4)) + 0.1)
    y = p.input("pow_y", randn(4))
    p.output(p.op("pow", np.power(x.value, y.value), "fp32", x=x, y=y), atol=1e-4, rtol=1e-4)
    cases["binary_float"] = p

    p = Program()
    ia = p.input("ia", RNG.integers(-20, 20, size=(2, 5)).astype(np.int32), "int32")
    ib = p.input("ib", np.array([3, -4, 5, 7, -2], dtype=np.int32), "int32")
    for op, fn in {"add": np.add, "sub": np.subtract, "mul": np.multiply, "floor_div": np.floor_divide,
                   "mod": np.mod, "maximum": np.maximum, "minimum": np.minimum}.items():
        p.output(p.op(op, fn(ia.value, ib.value).astype(np.int32), "int32", x=ia, y=ib))
    cases["binary_int"] = p

    p = Program()
    a = p.input("a", f32([[1, 2, 3], [4, 5, 6]]))
    b = p.input("b", f32([2, 5, 3]))
    for op, fn in {"equal": np.equal, "not_equal": np.not_equal, "less": np.less, "less_equal": np.less_equal,
                   "greater": np.greater, "greater_equal": np.greater_equal}.items():
        p.output(p.op(op, fn(a.value, b.value), "bool", x=a, y=b))
    c = p.input("c", np.array([[True, False, True], [False, False, True]]), "bool")
    d = p.input("d", np.array([True, True, False]), "bool")
    for op, fn in {"logical_and": np.logical_and, "logical_or": np.logical_or, "logical_xor": np.logical_xor}.items():
        p.output(p.op(op, fn(c.value, d.value), "bool", x=c, y=d))
    p.output(p.op("logical_not", np.logical_not(c.value), "bool", x=c))
    # select with a mask that broadcasts over rows and a scalar alternative: the attention-mask pattern.
    s = p.op("select", np.where(d.value, a.value, np.float32(-1e4)), "fp32", cond=d, a=a, b=p.const(np.float32(-1e4)))
    p.output(s)
    cases["compare_logical_select"] = p
    return cases


def unary_cases():
    p = Program()
    x = p.input("x", randn(3, 7))
    pos = p.input("pos", np.abs(randn(3, 7)) + 0.05)
    unit = p.input("unit", RNG.uniform(-0.99, 0.99, size=(3, 7)))
    wide = p.input("wide", randn(3, 7, scale=5))
    unary = {
        "abs": (x, np.abs), "exp": (x, np.exp), "sin": (x, np.sin), "cos": (x, np.cos), "tanh": (x, np.tanh),
        "square": (x, np.square), "floor": (x, np.floor), "ceil": (x, np.ceil), "sign": (x, np.sign),
        "sqrt": (pos, np.sqrt), "log": (pos, np.log),
        "erf": (x, np.vectorize(math.erf)),
        "sigmoid": (x, lambda v: 1 / (1 + np.exp(-v))), "silu": (x, lambda v: v / (1 + np.exp(-v))),
        "relu": (x, lambda v: np.maximum(v, 0)), "softplus": (x, lambda v: np.log1p(np.exp(v))),
        "tan": (x, np.tan), "asin": (unit, np.arcsin), "acos": (unit, np.arccos), "atan": (x, np.arctan),
        "sinh": (x, np.sinh), "cosh": (x, np.cosh), "atanh": (unit, np.arctanh), "exp2": (x, np.exp2),
        "relu6": (wide, lambda v: np.clip(v, 0, 6)), "softsign": (x, lambda v: v / (1 + np.abs(v))),
    }
    for op, (arg, fn) in unary.items():
        p.output(p.op(op, fn(arg.value.astype(np.float64)).astype(np.float32), "fp32", x=arg), atol=2e-6, rtol=2e-5)
    p.output(p.op("rsqrt", (1 / np.sqrt(pos.value + 1e-3)).astype(np.float32), "fp32", x=pos, epsilon=1e-3), rtol=1e-5)
    p.output(p.op("inverse", (1 / (pos.value + 1e-4)).astype(np.float32), "fp32", x=pos), rtol=1e-5)
    r = p.input("r", f32([-2.5, -1.5, -0.5, 0.5, 1.5, 2.5, 0.4, -0.6]))
    p.output(p.op("round", np.round(r.value), "fp32", x=r))
    p.output(p.op("clip", np.clip(x.value, -0.5, 0.75), "fp32", x=x, alpha=-0.5, beta=0.75))
    for mode, fn in {
        "EXACT": lambda v: 0.5 * v * (1 + np.vectorize(math.erf)(v / math.sqrt(2))),
        "TANH_APPROXIMATION": lambda v: 0.5 * v * (1 + np.tanh(math.sqrt(2 / math.pi) * (v + 0.044715 * v ** 3))),
        "SIGMOID_APPROXIMATION": lambda v: v / (1 + np.exp(-1.702 * v)),
    }.items():
        p.output(p.op("gelu", fn(x.value.astype(np.float64)).astype(np.float32), "fp32", x=x, mode=mode), atol=2e-6, rtol=2e-5)
    p.output(p.op("threshold", np.maximum(x.value, 0.3), "fp32", x=x, alpha=0.3))
    return {"unary": p, "activation": activation_program()}


def activation_program():
    p = Program()
    x = p.input("x", randn(2, 3, 5, scale=2))
    v = x.value.astype(np.float64)
    cases = [
        ("leaky_relu", np.where(v >= 0, v, 0.2 * v), dict(alpha=0.2)),
        ("leaky_relu", np.where(v >= 0, v, 0.01 * v), dict()),
        ("elu", np.where(v > 0, v, 0.7 * np.expm1(v)), dict(alpha=0.7)),
        ("clamped_relu", np.minimum(1.5, np.where(v >= 0, v, 0.3 * v)), dict(alpha=0.3, beta=1.5)),
        ("thresholded_relu", np.where(v >= 0.5, v, 0), dict(alpha=0.5)),
        ("linear_activation", 1.5 * v - 0.25, dict(alpha=1.5, beta=-0.25)),
        ("scaled_tanh", 2 * np.tanh(0.5 * v), dict(alpha=2.0, beta=0.5)),
        ("sigmoid_hard", np.clip(0.3 * v + 0.4, 0, 1), dict(alpha=0.3, beta=0.4)),
    ]
    for op, ref, extra in cases:
        p.output(p.op(op, ref.astype(np.float32), "fp32", x=x, **extra), atol=2e-6, rtol=2e-5)
    alpha, beta = randn(3), np.abs(randn(3)) + 0.2
    a3, b3 = alpha[None, :, None], beta[None, :, None]
    p.output(p.op("prelu", np.where(v >= 0, v, a3 * v).astype(np.float32), "fp32", x=x, alpha=p.const(alpha)), atol=2e-6)
    p.output(p.op("softplus_parametric", (a3 * np.log1p(np.exp(b3 * v))).astype(np.float32), "fp32", x=x,
                  alpha=p.const(alpha), beta=p.const(beta)), atol=2e-6, rtol=2e-5)
    return p


def cast_cases():
    p = Program()
    # Values between neighbouring halves, ties included, and beyond the half range.
    values = f32([1.0, 1.0 + 2 ** -11, 1.0 + 3 * 2 ** -11, 2049.0, 65519.0, 65520.0, 1e-8, -3.7, 6e-5])
    x = p.input("x", values)
    np.seterr(over="ignore")
    half = p.op("cast", values.astype(np.float16).astype(np.float32), "fp16", x=x, dtype="fp16")
    p.output(p.op("cast", values.astype(np.float16).astype(np.float32), "fp32", x=half, dtype="fp32"), atol=0, rtol=0)
    p.output(p.op("cast", np.trunc(values).clip(-2 ** 31, 2 ** 31 - 1).astype(np.int32), "int32", x=x, dtype="int32"))
    p.output(p.op("cast", values != 0, "bool", x=x, dtype="bool"))
    h = p.input("h", f32([0.1, -2.5, 1000.25]), "fp16")
    p.output(p.op("cast", h.value, "fp32", x=h, dtype="fp32"), atol=0, rtol=0)
    return {"cast": p}


# ------------------------------------------------------------ tensor layout

def layout_cases():
    p = Program()
    x = p.input("x", randn(2, 3, 4))
    p.output(p.op("reshape", x.value.reshape(4, 6), "fp32", x=x, shape=[4, -1]), atol=0)
    p.output(p.op("reshape", x.value.reshape(2, 12), "fp32", x=x, shape=[0, -1]), atol=0)
    p.output(p.op("transpose", x.value.transpose(2, 0, 1), "fp32", x=x, perm=[2, 0, 1]), atol=0)
    p.output(p.op("transpose", x.value.transpose(0, 2, 1), "fp32", x=x, perm=[0, -1, 1]), atol=0)
    p.output(p.op("expand_dims", x.value[:, None, :, :, None], "fp32", x=x, axes=[1, -1]), atol=0)
    y = p.input("y", randn(1, 3, 1, 2))
    p.output(p.op("squeeze", y.value.reshape(3, 2), "fp32", x=y), atol=0)
    p.output(p.op("squeeze", y.value.reshape(3, 1, 2), "fp32", x=y, axes=[0]), atol=0)
    z = p.input("z", randn(2, 5, 4))
    p.output(p.op("concat", np.concatenate([x.value, z.value], axis=1), "fp32", values=(x, z), axis=1), atol=0)
    w = p.input("w", randn(2, 3, 4))
    inter = np.stack([x.value, w.value], axis=-1).reshape(2, 3, 8)
    p.output(p.op("concat", inter, "fp32", values=(x, w), axis=-1, interleave=True), atol=0)
    p.output(p.op("stack", np.stack([x.value, w.value], axis=1), "fp32", values=(x, w), axis=1), atol=0)
    parts = p.op("split", [z.value[:, :2], z.value[:, 2:]], "fp32", x=z, split_sizes=[2, 3], axis=1)
    for part in parts:
        p.output(part, atol=0)
    halves = p.op("split", [z.value[..., :2], z.value[..., 2:]], "fp32", x=z, num_splits=2, axis=-1)
    for part in halves:
        p.output(part, atol=0)
    p.output(p.op("tile", np.tile(x.value, (1, 2, 3)), "fp32", x=x, reps=[1, 2, 3]), atol=0)
    p.output(p.op("pad", np.pad(x.value, ((0, 0), (1, 2), (2, 1)), constant_values=0.5), "fp32",
                  x=x, pad=[1, 2, 2, 1], mode="constant", constant_val=0.5), atol=0)
    p.output(p.op("pad", np.pad(x.value, ((0, 0), (0, 0), (2, 1)), mode="reflect"), "fp32",
                  x=x, pad=[2, 1], mode="reflect"), atol=0)
    p.output(p.op("pad", np.pad(x.value, ((0, 0), (1, 1), (0, 2)), mode="edge"), "fp32",
                  x=x, pad=[1, 1, 0, 2], mode="replicate"), atol=0)
    p.output(p.op("shape", np.array([2, 3, 4], dtype=np.int32), "int32", x=x))
    n = p.input("n", np.array([2, 3], dtype=np.int32), "int32")
    p.output(p.op("fill", np.full((2, 3), 1.25, dtype=np.float32), "fp32", shape=n, value=1.25), atol=0)
    end = p.input("end", np.array(10, dtype=np.int32), "int32")
    p.output(p.op("range_1d", np.arange(1, 10, 3, dtype=np.int32), "int32", end=end, start=1, step=3))
    fend = p.input("fend", f32(0.0))
    p.output(p.op("range_1d", np.arange(1.0, 0.0, -0.25, dtype=np.float32), "fp32", end=fend, start=1.0, step=-0.25))
    return {"layout": p}


def slice_cases():
    p = Program()
    x = p.input("x", randn(4, 5, 6))
    v = x.value
    cases = [
        ([1, 0, 2], [3, 5, 6], [1, 1, 2], None, None, None, v[1:3, 0:5, 2:6:2]),
        ([0, 0, -1], [4, 5, 0], [1, 1, -1], None, None, None, v[:, :, -1:0:-1]),
        ([0, 1, 0], [0, 4, 0], [1, 1, 1], [True, False, True], [True, False, True], None, v[:, 1:4, :]),
        ([0, 0, 0], [0, 0, 0], [1, -1, 1], [True, True, True], [True, True, True], None, v[:, ::-1, :]),
        ([2, 0, 0], [3, 5, 6], [1, 2, 3], None, None, [True, False, False], v[2, ::2, ::3]),
        ([-3, -4, 1], [-1, 100, 4], [1, 1, 1], None, None, None, v[-3:-1, -4:100, 1:4]),
        ([0, 4, 0], [4, -100, 6], [2, -2, 1], None, None, None, v[0:4:2, 4:-100:-2, :]),
        # One unbroken run of x's elements.
        ([1, 0, 0], [3, 5, 6], [1, 1, 1], None, None, None, v[1:3]),
        ([2, 1, 0], [3, 4, 6], [1, 1, 1], None, None, [True, False, False], v[2, 1:4, :]),
    ]
    for begin, end, stride, bmask, emask, smask, expected in cases:
        arguments = {"x": x, "begin": begin, "end": end, "stride": stride}
        if bmask:
            arguments["begin_mask"] = bmask
        if emask:
            arguments["end_mask"] = emask
        if smask:
            arguments["squeeze_mask"] = smask
        p.output(p.op("slice_by_index", np.ascontiguousarray(expected), "fp32", **arguments), atol=0)
    p.output(p.op("slice_by_size", v[1:3, 2:5, 0:6], "fp32", x=x, begin=[1, 2, 0], size=[2, 3, -1]), atol=0)
    u = p.input("u", randn(2, 5, 3))
    ref = v.copy()
    ref[1:4:2, :, ::-2] = u.value
    p.output(p.op("slice_update", ref, "fp32", x=x, update=u, begin=[1, 0, -1], end=[4, 0, 0], stride=[2, 1, -2],
                  begin_mask=[False, False, False], end_mask=[False, True, True]), atol=0)
    w = p.input("w", randn(4, 6))
    ref = v.copy()
    ref[:, 2, :] = w.value
    p.output(p.op("slice_update", ref, "fp32", x=x, update=w, begin=[0, 2, 0], end=[4, 3, 6],
                  squeeze_mask=[False, True, False]), atol=0)
    return {"slice": p}


def transform_cases():
    p = Program()
    x = p.input("x", randn(2, 8, 4, 6))
    v = x.value
    n, c, h, w = v.shape
    d2s = v.reshape(n, 2, 2, c // 4, h, w).transpose(0, 3, 4, 1, 5, 2).reshape(n, c // 4, h * 2, w * 2)
    p.output(p.op("depth_to_space", d2s, "fp32", x=x, block_size=2), atol=0)
    s2d = v.reshape(n, c, h // 2, 2, w // 2, 2).transpose(0, 3, 5, 1, 2, 4).reshape(n, c * 4, h // 2, w // 2)
    p.output(p.op("space_to_depth", s2d, "fp32", x=x, block_size=2), atol=0)
    shuffle = v.reshape(n, c // 4, 2, 2, h, w).transpose(0, 1, 4, 2, 5, 3).reshape(n, c // 4, h * 2, w * 2)
    p.output(p.op("pixel_shuffle", shuffle, "fp32", x=x, upscale_factor=2), atol=0)
    un = v.reshape(n, c, h // 2, 2, w // 2, 2).transpose(0, 1, 3, 5, 2, 4).reshape(n, c * 4, h // 2, w // 2)
    p.output(p.op("pixel_unshuffle", un, "fp32", x=x, downscale_factor=2), atol=0)
    # space_to_batch pads height by (1, 1) and width by (0, 2), then blocks of 2 x 4 go to the batch.
    padded = np.pad(v, ((0, 0), (0, 0), (1, 1), (0, 2)))
    ph, pw = padded.shape[2:]
    s2b = padded.reshape(n, c, ph // 2, 2, pw // 4, 4).transpose(3, 5, 0, 1, 2, 4).reshape(8 * n, c, ph // 2, pw // 4)
    p.output(p.op("space_to_batch", s2b, "fp32", x=x, block_shape=[2, 4], paddings=[[1, 1], [0, 2]]), atol=0)
    b = p.input("b", s2b)
    spread = b.value.reshape(2, 4, n, c, ph // 2, pw // 4).transpose(2, 3, 4, 0, 5, 1).reshape(n, c, ph, pw)
    p.output(p.op("batch_to_space", spread[:, :, 1:-1, 0:-2], "fp32", x=b, block_shape=[2, 4], crops=[[1, 1], [0, 2]]), atol=0)
    t = p.input("t", randn(3, 10))
    x3 = p.input("x3", randn(2, 3, 6))
    s2b1 = x3.value.reshape(2, 3, 3, 2).transpose(3, 0, 1, 2).reshape(4, 3, 3)
    p.output(p.op("space_to_batch", s2b1, "fp32", x=x3, block_shape=[2], paddings=[[0, 0]]), atol=0)
    p.output(p.op("reverse", v[:, ::-1, :, ::-1], "fp32", x=x, axes=[1, -1]), atol=0)
    p.output(p.op("reverse", t.value[::-1, ::-1], "fp32", x=t), atol=0)
    lengths = np.array([4, 0, 10], np.int32)
    ref = t.value.copy()
    for i, length in enumerate(lengths):
        ref[i, :length] = t.value[i, :length][::-1]
    p.output(p.op("reverse_sequence", ref, "fp32", x=t, lengths=p.const(lengths), seq_axis=1, batch_axis=0), atol=0)
    windows = np.stack([t.value[:, i * 3: i * 3 + 4] for i in range(3)], axis=1)
    p.output(p.op("sliding_windows", windows, "fp32", x=t, axis=1, size=4, stride=3), atol=0)
    p.output(p.op("identity", v, "fp32", x=x), atol=0)
    p.output(p.op("flatten2d", v.reshape(16, 24), "fp32", x=x, axis=2), atol=0)
    p.output(p.op("flatten2d", v.reshape(2 * 8 * 4, 6), "fp32", x=x, axis=-1), atol=0)
    p.output(p.op("reshape_like", t.value.reshape(2, 3, 5), "fp32", x=t, ref_tensors=(x3, p.input("r", randn(5, 1))),
                  begins=[0, 0], ends=[2, 1], end_masks=[False, False]), atol=0)
    p.output(p.op("fill_like", np.full((3, 10), 2.5, np.float32), "fp32", ref_tensor=t, value=2.5), atol=0)
    p.output(p.op("argsort", np.argsort(-t.value, axis=-1, kind="stable").astype(np.int32), "int32", x=t, axis=-1))
    p.output(p.op("argsort", np.argsort(t.value, axis=0, kind="stable").astype(np.int32), "int32", x=t, axis=0, ascending=True))
    z = p.input("z", np.where(RNG.random((3, 4)) < 0.4, 0, randn(3, 4)).astype(np.float32))
    p.output(p.op("non_zero", np.transpose(np.nonzero(z.value)).astype(np.int32), "int32", x=z))
    return {"transform": p}


def grid_points(mode, xin, xout):
    i = np.arange(xout, dtype=np.float64)
    if mode in ("STRICT_ALIGN_CORNERS", "ALIGN_CORNERS"):
        if xout == 1:
            points = np.array([(xin - 1) / 2])
        else:
            points = i * ((xin - 1) if mode == "STRICT_ALIGN_CORNERS" else (xin - xin / xout)) / (xout - 1)
    elif mode == "DEFAULT":
        points = i * xin / xout
    elif mode == "OFFSET_CORNERS":
        delta = max(1, xin - 1) / xout
        points = 0.5 * delta + i * delta
    else:
        points = (i + 0.5) * xin / xout - 0.5
    return np.clip(points, 0, xin - 1)


def bilinear_ref(x, rows, cols):
    v = x.astype(np.float64)
    h, w = x.shape[-2:]
    r0 = np.floor(rows).astype(int)
    c0 = np.floor(cols).astype(int)
    r1, c1 = np.minimum(r0 + 1, h - 1), np.minimum(c0 + 1, w - 1)
    fr, fc = (rows - r0)[:, None], (cols - c0)[None, :]
    top = v[..., r0, :][..., c0] * (1 - fc) + v[..., r0, :][..., c1] * fc
    bottom = v[..., r1, :][..., c0] * (1 - fc) + v[..., r1, :][..., c1] * fc
    return (top * (1 - fr) + bottom * fr).astype(np.float32)


def resize_cases():
    p = Program()
    x = p.input("x", randn(2, 3, 4, 5))
    v = x.value
    p.output(p.op("upsample_nearest_neighbor", v.repeat(2, axis=2).repeat(3, axis=3), "fp32", x=x,
                  scale_factor_height=2.0, scale_factor_width=3.0), atol=0)
    rows, cols = np.floor(np.arange(6) * 4 / 6).astype(int), np.floor(np.arange(3) * 5 / 3).astype(int)
    p.output(p.op("resize_nearest_neighbor", v[..., rows, :][..., cols], "fp32", x=x, target_size_height=6,
                  target_size_width=3), atol=0)
    p.output(p.op("upsample_bilinear", bilinear_ref(v, grid_points("STRICT_ALIGN_CORNERS", 4, 8),
                                                    grid_points("STRICT_ALIGN_CORNERS", 5, 10)), "fp32", x=x,
                  scale_factor_height=2.0, scale_factor_width=2.0, align_corners=True), atol=1e-5)
    p.output(p.op("upsample_bilinear", bilinear_ref(v, grid_points("UNALIGN_CORNERS", 4, 8), grid_points("UNALIGN_CORNERS", 5, 10)),
                  "fp32", x=x, scale_factor_height=2.0, scale_factor_width=2.0, align_corners=False), atol=1e-5)
    for mode in ("STRICT_ALIGN_CORNERS", "ALIGN_CORNERS", "DEFAULT", "OFFSET_CORNERS", "UNALIGN_CORNERS"):
        p.output(p.op("resize_bilinear", bilinear_ref(v, grid_points(mode, 4, 7), grid_points(mode, 5, 1)), "fp32", x=x,
                      target_size_height=7, target_size_width=1, sampling_mode=mode), atol=1e-5)
    p.output(p.op("crop", v[..., 1:3, 0:3], "fp32", x=x, crop_height=[1, 1], crop_width=[0, 2]), atol=0)
    return {"resize": p}


# ------------------------------------------------------------ reductions etc.

def softmax(v, axis):
    e = np.exp(v - v.max(axis=axis, keepdims=True))
    return e / e.sum(axis=axis, keepdims=True)


def layer_norm(v, axes, gamma, beta, eps):
    mean = v.mean(axis=axes, keepdims=True)
    var = ((v - mean) ** 2).mean(axis=axes, keepdims=True)
    return (v - mean) / np.sqrt(var + eps) * gamma + beta


def erf_approx(v):
    """Abramowitz and Stegun 7.1.26 (error below 1.5e-7): fast enough for the large encoder."""
    t = 1 / (1 + 0.3275911 * np.abs(v))
    poly = t * (0.254829592 + t * (-0.284496736 + t * (1.421413741 + t * (-1.453152027 + t * 1.061405429))))
    return np.sign(v) * (1 - poly * np.exp(-v * v))


def gelu_exact(v):
    return 0.5 * v * (1 + erf_approx(v / math.sqrt(2)))


def norm_cases():
    p = Program()
    x = p.input("x", randn(2, 3, 8))
    p.output(p.op("softmax", softmax(x.value, -1), "fp32", x=x, axis=-1), atol=1e-6)
    p.output(p.op("softmax", softmax(x.value, 1), "fp32", x=x, axis=1), atol=1e-6)
    masked = p.input("masked", f32([[0.5, -np.inf, 1.0, -np.inf]]))
    p.output(p.op("softmax", softmax(masked.value, -1), "fp32", x=masked, axis=-1), atol=1e-6)
    gamma = p.const(randn(8))
    beta = p.const(randn(8))
    p.output(p.op("layer_norm", layer_norm(x.value, -1, gamma.value, beta.value, 1e-5), "fp32",
                  x=x, axes=[-1], gamma=gamma, beta=beta, epsilon=1e-5), atol=1e-5)
    g2 = p.const(randn(3, 8))
    b2 = p.const(randn(3, 8))
    p.output(p.op("layer_norm", layer_norm(x.value, (1, 2), g2.value, b2.value, 1e-5), "fp32",
                  x=x, axes=[1, 2], gamma=g2, beta=b2), atol=1e-5)
    p.output(p.op("layer_norm", layer_norm(x.value, 1, 1.0, 0.0, 1e-5), "fp32", x=x, axes=[1]), atol=1e-5)
    c = p.input("c", randn(2, 4, 5, 3))
    mean, var = randn(4), np.abs(randn(4)) + 0.5
    gm, bt = randn(4), randn(4)
    ref = (c.value - mean[None, :, None, None]) / np.sqrt(var[None, :, None, None] + 1e-3) * gm[None, :, None, None] + bt[None, :, None, None]
    p.output(p.op("batch_norm", ref, "fp32", x=c, mean=p.const(mean), variance=p.const(var), gamma=p.const(gm),
                  beta=p.const(bt), epsilon=1e-3), atol=1e-5)
    ref = layer_norm(c.value, (2, 3), gm[None, :, None, None], bt[None, :, None, None], 1e-5)
    p.output(p.op("instance_norm", ref, "fp32", x=c, gamma=p.const(gm), beta=p.const(bt)), atol=1e-5)
    ref = c.value / np.sqrt((c.value ** 2).sum(axis=(1, 2, 3), keepdims=True) + 1e-6)
    p.output(p.op("l2_norm", ref, "fp32", x=c), atol=1e-6)
    sq = c.value.astype(np.float64) ** 2
    window = np.stack([sq[:, max(0, ch - 1): ch + 2].sum(axis=1) for ch in range(4)], axis=1)
    ref = c.value / (2.0 + 0.3 / 3 * window) ** 0.6
    p.output(p.op("local_response_norm", ref.astype(np.float32), "fp32", x=c, size=3, alpha=0.3, beta=0.6, k=2.0), atol=1e-6)
    return {"norm": p, "joined_chains": joined_chains_program()}


def gelu_tanh(v):
    return 0.5 * v * (1 + np.tanh(math.sqrt(2 / math.pi) * (v + 0.044715 * v ** 3)))


def joined_chains_program():
    """Chains the executor joins into one step, and near misses it must leave apart: a linear layer read only by
    a gelu (fp16 weights over one row, read directly, and over many rows, split over the pool; fp32 weights without
    bias, in tanh mode), a linear layer also returned; a grouped and a depthwise convolution read only by a gelu; a
    sum read by its layer norm over the last axis and by later steps, a returned sum, a broadcast sum, and a norm
    over another axis; a sum of two products, and one whose product is also returned."""
    p = Program()
    for rows, outputs, inputs, mode in ((1, 40, 24, "EXACT"), (64, 96, 48, "EXACT"), (64, 96, 48, "TANH_APPROXIMATION")):
        x = p.input(p.fresh("x"), randn(rows, inputs))
        x16 = p.op("cast", x.value.astype(np.float16).astype(np.float32), "fp16", x=x, dtype="fp16")
        w = p.const(randn(outputs, inputs, scale=0.3), "fp16", blob=True)
        b = p.const(randn(outputs, scale=0.5), "fp16", blob=True)
        pre = x16.value @ w.value.T + b.value
        h = p.op("linear", pre, "fp16", x=x16, weight=w, bias=b)
        g = p.op("gelu", gelu_exact(pre) if mode == "EXACT" else gelu_tanh(pre), "fp16", x=h, mode=mode)
        p.output(p.op("cast", g.value, "fp32", x=g, dtype="fp32"), atol=1e-4, rtol=1e-4)
    x = p.input("plain", randn(2, 5, 8))
    w = p.const(randn(6, 8, scale=0.3))
    h = p.op("linear", x.value @ w.value.T, "fp32", x=x, weight=w)
    p.output(p.op("gelu", gelu_tanh(h.value), "fp32", x=h, mode="TANH_APPROXIMATION"), atol=1e-5)
    returned = p.op("linear", x.value @ w.value.T, "fp32", x=x, weight=w)
    p.output(returned, atol=1e-5)
    p.output(p.op("gelu", gelu_exact(returned.value), "fp32", x=returned), atol=1e-5)

    signal = p.input("signal", randn(1, 4, 12))
    for groups, mode in ((2, "EXACT"), (4, "TANH_APPROXIMATION")):
        wc, bc = randn(8, 4 // groups, 3, scale=0.4), randn(8)
        pre = conv_ref(signal.value, wc, (1,), [(1, 1)], (1,), groups, bc)
        c = p.op("conv", pre, "fp32", x=signal, weight=p.const(wc), bias=p.const(bc), strides=[1], pad_type="custom",
                 pad=[1, 1], dilations=[1], groups=groups)
        p.output(p.op("gelu", gelu_exact(pre) if mode == "EXACT" else gelu_tanh(pre), "fp32", x=c, mode=mode), atol=1e-5)

    a = p.input("a", randn(3, 7, 16))
    r = p.input("r", randn(3, 7, 16))
    gamma, beta = p.const(randn(16)), p.const(randn(16))
    total = p.op("add", a.value + r.value, "fp32", x=a, y=r)
    p.output(p.op("layer_norm", layer_norm(total.value, -1, gamma.value, beta.value, 1e-5), "fp32", x=total, axes=[-1],
                  gamma=gamma, beta=beta, epsilon=1e-5), atol=1e-5)
    p.output(p.op("mul", total.value * 2, "fp32", x=total, y=2.0), atol=1e-5)
    returned_sum = p.op("add", total.value + a.value, "fp32", x=total, y=a)
    p.output(returned_sum, atol=1e-5)
    p.output(p.op("layer_norm", layer_norm(returned_sum.value, 2, 1.0, 0.0, 1e-5), "fp32", x=returned_sum, axes=[2]),
             atol=1e-5)
    row = p.const(randn(16))
    broadcast = p.op("add", a.value + row.value, "fp32", x=a, y=row)
    p.output(p.op("layer_norm", layer_norm(broadcast.value, -1, 1.0, 0.0, 1e-3), "fp32", x=broadcast, axes=[-1],
                  epsilon=1e-3), atol=1e-5)
    across = p.op("add", a.value - r.value, "fp32", x=a, y=p.op("mul", -r.value, "fp32", x=r, y=-1.0))
    g7 = p.const(randn(7))
    p.output(p.op("layer_norm", layer_norm(across.value, 1, g7.value.reshape(7, 1), 0.0, 1e-5), "fp32", x=across,
                  axes=[1], gamma=g7), atol=1e-5)

    # A cache blended with a new column through masks: two products read only by their sum; and the same with one
    # product also returned, which stays apart.
    column = p.input("column", randn(3, 7, 1))
    fresh = p.input("fresh", (np.arange(16) == 5).astype(np.float32).reshape(1, 1, 16))
    kept = p.op("sub", 1.0 - fresh.value, "fp32", x=1.0, y=fresh)
    old = p.op("mul", a.value * kept.value, "fp32", x=a, y=kept)
    new = p.op("mul", column.value * fresh.value, "fp32", x=column, y=fresh)
    p.output(p.op("add", old.value + new.value, "fp32", x=old, y=new), atol=1e-6)
    returned_product = p.op("mul", r.value * kept.value, "fp32", x=r, y=kept)
    p.output(returned_product, atol=1e-6)
    other = p.op("mul", column.value * kept.value, "fp32", x=column, y=kept)
    p.output(p.op("add", returned_product.value + other.value, "fp32", x=returned_product, y=other), atol=1e-6)
    return p


# ------------------------------------------------------------ linear algebra

def linear_cases():
    p = Program()
    x = p.input("x", randn(2, 5, 8))
    w = p.const(randn(6, 8))
    b = p.const(randn(6))
    p.output(p.op("linear", x.value @ w.value.T + b.value, "fp32", x=x, weight=w, bias=b), atol=1e-5)
    p.output(p.op("linear", x.value @ w.value.T, "fp32", x=x, weight=w), atol=1e-5)
    y = p.input("y", randn(2, 8, 3))
    p.output(p.op("matmul", x.value @ y.value, "fp32", x=x, y=y), atol=1e-5)
    z = p.input("z", randn(4, 8))
    p.output(p.op("matmul", x.value @ z.value.T, "fp32", x=x, y=z, transpose_y=True), atol=1e-5)
    t = p.input("t", randn(3, 1, 8, 5))
    p.output(p.op("matmul", np.swapaxes(t.value, -1, -2) @ y.value, "fp32", x=t, y=y, transpose_x=True, transpose_y=False), atol=1e-5)
    vec = p.input("vec", randn(8))
    p.output(p.op("matmul", x.value @ vec.value, "fp32", x=x, y=vec), atol=1e-5)
    q = p.input("q", randn(1, 16, 2, 5))
    k = p.input("k", randn(1, 7, 2, 16))
    p.output(p.op("einsum", np.einsum("bchq,bkhc->bkhq", q.value, k.value), "fp32", values=(q, k),
                  equation="bchq,bkhc->bkhq"), atol=1e-5)
    a3 = p.input("a3", randn(2, 3, 4))
    b3 = p.input("b3", randn(2, 4, 5))
    p.output(p.op("einsum", np.einsum("nij,njk->nik", a3.value, b3.value), "fp32", values=(a3, b3),
                  equation="nij,njk->nik"), atol=1e-5)
    return {"linear": p, "half_weights": half_weight_program()}


def half_weight_program():
    """fp16 matrices read by linear layers straight from the weight file: a few rows (read directly), many rows
    (converted per thread), lengths that leave vector tails, and one matrix that another operation reads too."""
    p = Program()
    for rows, outputs, inputs, bias in ((1, 37, 45, False), (3, 70, 64, True), (80, 72, 70, True)):
        x = p.input(p.fresh("x"), randn(rows, inputs))
        x16 = p.op("cast", x.value.astype(np.float16).astype(np.float32), "fp16", x=x, dtype="fp16")
        w = p.const(randn(outputs, inputs, scale=0.2), "fp16", blob=True)
        arguments = {"x": x16, "weight": w}
        ref = x16.value @ w.value.T
        if bias:
            arguments["bias"] = p.const(randn(outputs), "fp16", blob=True)
            ref = ref + arguments["bias"].value
        y = p.op("linear", ref.astype(np.float32), "fp16", **arguments)
        p.output(p.op("cast", y.value, "fp32", x=y, dtype="fp32"), atol=1e-4, rtol=1e-4)
    table = p.const(randn(12, 16), "fp16", blob=True)
    ids = p.input("ids", np.array([3, 0, 11], np.int32), "int32")
    picked = p.op("gather", table.value[[3, 0, 11]], "fp16", x=table, indices=ids, axis=0)
    logits = p.op("linear", picked.value @ table.value.T, "fp16", x=picked, weight=table)
    p.output(p.op("cast", logits.value, "fp32", x=logits, dtype="fp32"), atol=1e-4, rtol=1e-4)
    return p


def conv_ref(x, w, stride, pads, dilation, groups, bias=None):
    """Direct convolution over one or two spatial dims; pads are (before, after) per dim."""
    spatial = x.ndim - 2
    if spatial == 1:
        x, w = x[:, :, None, :], w[:, :, None, :]
        stride, dilation, pads = (1,) + tuple(stride), (1,) + tuple(dilation), [(0, 0)] + list(pads)
    n, cin, h, wd = x.shape
    cout, cg, kh, kw = w.shape
    xp = np.pad(x, ((0, 0), (0, 0), pads[0], pads[1]))
    oh = (xp.shape[2] - dilation[0] * (kh - 1) - 1) // stride[0] + 1
    ow = (xp.shape[3] - dilation[1] * (kw - 1) - 1) // stride[1] + 1
    out = np.zeros((n, cout, oh, ow), np.float64)
    og = cout // groups
    for g in range(groups):
        for i in range(kh):
            for j in range(kw):
                patch = xp[:, g * cg:(g + 1) * cg,
                           i * dilation[0]: i * dilation[0] + stride[0] * (oh - 1) + 1: stride[0],
                           j * dilation[1]: j * dilation[1] + stride[1] * (ow - 1) + 1: stride[1]]
                out[:, g * og:(g + 1) * og] += np.einsum("nchw,oc->nohw", patch, w[g * og:(g + 1) * og, :, i, j])
    if bias is not None:
        out += bias[None, :, None, None]
    if spatial == 1:
        out = out[:, :, 0, :]
    return out.astype(np.float32)


def same_pads(size, kernel, stride, dilation, lower=False):
    out = -(-size // stride)
    total = max((out - 1) * stride + dilation * (kernel - 1) + 1 - size, 0)
    before = (total + 1) // 2 if lower else total // 2
    return (before, total - before)


def conv_transpose_ref(x, w, stride, pads, dilation, groups):
    spatial = x.ndim - 2
    if spatial == 1:
        x, w = x[:, :, None, :], w[:, :, None, :]
        stride, dilation, pads = (1,) + tuple(stride), (1,) + tuple(dilation), [(0, 0)] + list(pads)
    n, cin, h, wd = x.shape
    _, og, kh, kw = w.shape
    full_h = (h - 1) * stride[0] + dilation[0] * (kh - 1) + 1
    full_w = (wd - 1) * stride[1] + dilation[1] * (kw - 1) + 1
    out = np.zeros((n, og * groups, full_h, full_w), np.float64)
    cg = cin // groups
    for g in range(groups):
        for i in range(kh):
            for j in range(kw):
                contribution = np.einsum("nchw,co->nohw", x[:, g * cg:(g + 1) * cg], w[g * cg:(g + 1) * cg, :, i, j])
                out[:, g * og:(g + 1) * og, i * dilation[0]: i * dilation[0] + stride[0] * (h - 1) + 1: stride[0],
                    j * dilation[1]: j * dilation[1] + stride[1] * (wd - 1) + 1: stride[1]] += contribution
    out = out[:, :, pads[0][0]: full_h - pads[0][1], pads[1][0]: full_w - pads[1][1]]
    if spatial == 1:
        out = out[:, :, 0, :]
    return out.astype(np.float32)


def conv3d_ref(x, w, stride, pads, dilation, groups):
    """Direct 3-D convolution, one kernel tap at a time."""
    n, cin = x.shape[:2]
    cout, cg = w.shape[:2]
    kernel = w.shape[2:]
    xp = np.pad(x.astype(np.float64), ((0, 0), (0, 0)) + tuple(pads))
    out_size = [(xp.shape[2 + d] - dilation[d] * (kernel[d] - 1) - 1) // stride[d] + 1 for d in range(3)]
    out = np.zeros((n, cout, *out_size))
    og = cout // groups
    for g in range(groups):
        for tap in np.ndindex(*kernel):
            index = tuple(slice(tap[d] * dilation[d], tap[d] * dilation[d] + stride[d] * (out_size[d] - 1) + 1, stride[d])
                          for d in range(3))
            patch = xp[(slice(None), slice(g * cg, (g + 1) * cg)) + index]
            out[:, g * og:(g + 1) * og] += np.einsum("ncdhw,oc->nodhw", patch, w[(slice(g * og, (g + 1) * og), slice(None)) + tap])
    return out.astype(np.float32)


def conv_transpose3d_ref(x, w, stride, pads):
    n, cin = x.shape[:2]
    _, cout = w.shape[:2]
    kernel = w.shape[2:]
    size = x.shape[2:]
    full = [(size[d] - 1) * stride[d] + kernel[d] for d in range(3)]
    out = np.zeros((n, cout, *full))
    for tap in np.ndindex(*kernel):
        index = tuple(slice(tap[d], tap[d] + stride[d] * (size[d] - 1) + 1, stride[d]) for d in range(3))
        out[(slice(None), slice(None)) + index] += np.einsum("ncdhw,co->nodhw", x, w[(slice(None), slice(None)) + tap])
    crop = tuple(slice(pads[d][0], full[d] - pads[d][1]) for d in range(3))
    return out[(slice(None), slice(None)) + crop].astype(np.float32)


def pool3d_ref(x, kernel, stride, kind):
    n, c = x.shape[:2]
    out_size = [(x.shape[2 + d] - kernel[d]) // stride[d] + 1 for d in range(3)]
    out = np.zeros((n, c, *out_size))
    for position in np.ndindex(*out_size):
        window = x[(slice(None), slice(None)) + tuple(slice(position[d] * stride[d], position[d] * stride[d] + kernel[d])
                                                      for d in range(3))].reshape(n, c, -1).astype(np.float64)
        value = {"max": window.max(-1), "avg": window.mean(-1), "l2": np.sqrt((window ** 2).sum(-1))}[kind]
        out[(slice(None), slice(None)) + position] = value
    return out.astype(np.float32)


def conv_cases():
    p = Program()
    x1 = p.input("x1", randn(2, 4, 11))
    w1 = randn(6, 4, 3)
    b1 = randn(6)
    p.output(p.op("conv", conv_ref(x1.value, w1, (1,), [(1, 1)], (1,), 1, b1), "fp32", x=x1, weight=p.const(w1),
                  bias=p.const(b1), strides=[1], pad_type="custom", pad=[1, 1], dilations=[1], groups=1), atol=1e-5)
    p.output(p.op("conv", conv_ref(x1.value, w1, (2,), [(0, 0)], (2,), 1), "fp32", x=x1, weight=p.const(w1),
                  strides=[2], pad_type="valid", pad=[0, 0], dilations=[2], groups=1), atol=1e-5)
    # A kernel of 4 with stride 2 pads 3 in all, so same and same_lower differ.
    wg = randn(6, 2, 4)
    p.output(p.op("conv", conv_ref(x1.value, wg, (2,), [same_pads(11, 4, 2, 1)], (1,), 2), "fp32", x=x1,
                  weight=p.const(wg), strides=[2], pad_type="same", pad=[0, 0], dilations=[1], groups=2), atol=1e-5)
    p.output(p.op("conv", conv_ref(x1.value, wg, (2,), [same_pads(11, 4, 2, 1, True)], (1,), 2), "fp32", x=x1,
                  weight=p.const(wg), strides=[2], pad_type="same_lower", pad=[0, 0], dilations=[1], groups=2), atol=1e-5)
    x2 = p.input("x2", randn(1, 3, 7, 6))
    w2 = randn(4, 3, 3, 2)
    b2 = randn(4)
    p.output(p.op("conv", conv_ref(x2.value, w2, (2, 1), [(1, 0), (0, 1)], (1, 2), 1, b2), "fp32", x=x2,
                  weight=p.const(w2), bias=p.const(b2), strides=[2, 1], pad_type="custom", pad=[1, 0, 0, 1],
                  dilations=[1, 2], groups=1), atol=1e-5)
    pw = randn(5, 3, 1, 1)
    p.output(p.op("conv", conv_ref(x2.value, pw, (1, 1), [(0, 0), (0, 0)], (1, 1), 1), "fp32", x=x2,
                  weight=p.const(pw)), atol=1e-5)
    dw = randn(3, 1, 3, 3)
    p.output(p.op("conv", conv_ref(x2.value, dw, (1, 1), [same_pads(7, 3, 1, 1), same_pads(6, 3, 1, 1)], (1, 1), 3),
                  "fp32", x=x2, weight=p.const(dw), pad_type="same", groups=3), atol=1e-5)
    # Depthwise with two filters per channel, strided, dilated and padded unevenly; over a batch of two.
    x4 = p.input("x4", randn(2, 3, 13))
    dw2 = randn(6, 1, 3)
    b4 = randn(6)
    p.output(p.op("conv", conv_ref(x4.value, dw2, (2,), [(3, 1)], (2,), 3, b4), "fp32", x=x4, weight=p.const(dw2),
                  bias=p.const(b4), strides=[2], pad_type="custom", pad=[3, 1], dilations=[2], groups=3), atol=1e-5)
    # Long signals through few filters, unfolded a block of positions at a time (blocks end inside output lines),
    # strided, padded and grouped; and a 2-D one.
    xl = p.input("long", randn(1, 4, 100000))
    wl, bl = randn(8, 2, 30, scale=0.2), randn(8)
    p.output(p.op("conv", conv_ref(xl.value, wl, (2,), [(4, 3)], (1,), 2, bl), "fp32", x=xl, weight=p.const(wl),
                  bias=p.const(bl), strides=[2], pad_type="custom", pad=[4, 3], dilations=[1], groups=2), atol=1e-4)
    xw = p.input("wide", randn(1, 4, 80, 801))
    ww = randn(6, 4, 3, 3, scale=0.2)
    p.output(p.op("conv", conv_ref(xw.value, ww, (1, 1), [(1, 1), (1, 1)], (1, 1), 1), "fp32", x=xw,
                  weight=p.const(ww), strides=[1, 1], pad_type="custom", pad=[1, 1, 1, 1], dilations=[1, 1],
                  groups=1), atol=1e-4)
    # Transposed convolutions: weights are [in, out / groups, kernel...].
    wt = randn(4, 3, 4)
    p.output(p.op("conv_transpose", conv_transpose_ref(x1.value, wt, (2,), [(1, 1)], (1,), 1), "fp32", x=x1,
                  weight=p.const(wt), strides=[2], pad_type="custom", pad=[1, 1], dilations=[1], groups=1), atol=1e-5)
    wt2 = randn(3, 2, 3, 3)
    p.output(p.op("conv_transpose", conv_transpose_ref(x2.value, wt2, (2, 2), [(0, 0), (0, 0)], (1, 1), 1), "fp32",
                  x=x2, weight=p.const(wt2), strides=[2, 2], pad_type="valid"), atol=1e-5)
    wt3 = randn(4, 1, 3)
    p.output(p.op("conv_transpose", conv_transpose_ref(x1.value, wt3, (1,), [(0, 0)], (2,), 2), "fp32", x=x1,
                  weight=p.const(wt3), dilations=[2], groups=2), atol=1e-5)
    x3 = p.input("x3", randn(1, 4, 5, 6, 4))
    w3 = randn(6, 2, 2, 3, 2)
    p.output(p.op("conv", conv3d_ref(x3.value, w3, (1, 2, 1), ((1, 0), (1, 1), (0, 1)), (2, 1, 1), 2), "fp32", x=x3,
                  weight=p.const(w3), strides=[1, 2, 1], pad_type="custom", pad=[1, 0, 1, 1, 0, 1], dilations=[2, 1, 1],
                  groups=2), atol=1e-5)
    b3 = randn(3)
    wt3 = randn(4, 3, 2, 2, 3)
    ref = conv_transpose3d_ref(x3.value, wt3, (2, 1, 2), ((0, 1), (1, 0), (1, 1))) + b3[None, :, None, None, None]
    p.output(p.op("conv_transpose", ref, "fp32", x=x3, weight=p.const(wt3), bias=p.const(b3), strides=[2, 1, 2],
                  pad_type="custom", pad=[0, 1, 1, 0, 1, 1]), atol=1e-5)
    return {"conv": p}


# ------------------------------------------------------------ weights

def weight_cases():
    """fp16 weights through BLOBFILE in an fp16 program, the way converted speech models store them."""
    p = Program(opset="ios16")
    x = p.input("x", randn(3, 8))
    w = randn(5, 8)
    b = randn(5)
    wc = p.const(w, "fp16", blob=True)
    bc = p.const(b, "fp16", blob=True)
    x16 = p.op("cast", x.value.astype(np.float16).astype(np.float32), "fp16", x=x, dtype="fp16")
    y16 = p.op("linear", x16.value @ wc.value.T + bc.value, "fp16", x=x16, weight=wc, bias=bc)
    ref = (x16.value.astype(np.float32) @ wc.value.T + bc.value).astype(np.float16).astype(np.float32)
    p.output(p.op("cast", ref, "fp32", x=y16, dtype="fp32"), atol=2e-2, rtol=2e-3)
    scale = p.const(randn(8), "fp32", blob=True)
    p.output(p.op("mul", x.value * scale.value, "fp32", x=x, y=scale), atol=1e-6)
    return {"weights": p}


# ------------------------------------------------------------ encoder

def encoder_program(frames=1500, width=384, heads=6, layers=4, mels=80):
    """A Whisper-encoder-shaped network with random fp16 weights; returns the program."""
    p = Program()
    scale = 0.05
    mel = p.input("melspectrogram_features", randn(1, mels, 2 * frames))
    x16 = p.op("cast", mel.value.astype(np.float16).astype(np.float32), "fp16", x=mel, dtype="fp16")

    def weight(*shape, s=scale):
        return p.const(randn(*shape, scale=s), "fp16", blob=True)

    def conv(x, w, b, stride):
        ref = conv_ref(x.value, w.value, (stride,), [(1, 1)], (1,), 1, b.value)
        return p.op("conv", ref, "fp16", x=x, weight=w, bias=b, strides=[stride], pad_type="custom", pad=[1, 1],
                    dilations=[1], groups=1)

    def gelu(x):
        return p.op("gelu", gelu_exact(x.value.astype(np.float64)).astype(np.float32), "fp16", x=x, mode="EXACT")

    def linear(x, w, b=None):
        ref = x.value @ w.value.T + (b.value if b is not None else 0)
        arguments = {"x": x, "weight": w}
        if b is not None:
            arguments["bias"] = b
        return p.op("linear", ref.astype(np.float32), "fp16", **arguments)

    def norm(x, g, b):
        return p.op("layer_norm", layer_norm(x.value, -1, g.value, b.value, 1e-5).astype(np.float32), "fp16",
                    x=x, axes=[-1], gamma=g, beta=b, epsilon=1e-5)

    def add(a, b):
        return p.op("add", a.value + b.value, "fp16", x=a, y=b)

    h = gelu(conv(x16, weight(width, mels, 3), weight(width), 1))
    h = gelu(conv(h, weight(width, width, 3, s=0.03), weight(width), 2))
    h = p.op("transpose", h.value.transpose(0, 2, 1), "fp16", x=h, perm=[0, 2, 1])
    h = add(h, weight(frames, width, s=0.5))
    head = width // heads

    def split_heads(t):
        r = p.op("reshape", t.value.reshape(1, frames, heads, head), "fp16", x=t, shape=[1, frames, heads, head])
        return p.op("transpose", r.value.transpose(0, 2, 1, 3), "fp16", x=r, perm=[0, 2, 1, 3])

    for _ in range(layers):
        ones = lambda: p.const(1 + randn(width, scale=0.1), "fp16", blob=True)
        zeros = lambda: p.const(randn(width, scale=0.1), "fp16", blob=True)
        n1 = norm(h, ones(), zeros())
        q = split_heads(linear(n1, weight(width, width), weight(width)))
        k = split_heads(linear(n1, weight(width, width)))
        v = split_heads(linear(n1, weight(width, width), weight(width)))
        scores = p.op("matmul", q.value @ np.swapaxes(k.value, -1, -2), "fp16", x=q, y=k, transpose_x=False, transpose_y=True)
        factor = p.const(np.float32(1 / math.sqrt(head)), "fp16")
        scores = p.op("mul", scores.value * factor.value, "fp16", x=scores, y=factor)
        weights = p.op("softmax", softmax(scores.value, -1), "fp16", x=scores, axis=-1)
        att = p.op("matmul", weights.value @ v.value, "fp16", x=weights, y=v, transpose_x=False, transpose_y=False)
        att = p.op("transpose", att.value.transpose(0, 2, 1, 3), "fp16", x=att, perm=[0, 2, 1, 3])
        att = p.op("reshape", att.value.reshape(1, frames, width), "fp16", x=att, shape=[1, frames, width])
        h = add(h, linear(att, weight(width, width), weight(width)))
        n2 = norm(h, ones(), zeros())
        m = gelu(linear(n2, weight(4 * width, width), weight(4 * width)))
        h = add(h, linear(m, weight(width, 4 * width, s=0.025), weight(width)))
    out = norm(h, p.const(np.ones(width, np.float32), "fp16", blob=True), p.const(np.zeros(width, np.float32), "fp16", blob=True))
    final = p.op("cast", out.value, "fp32", _name="encoder_output_embeds", x=out, dtype="fp32")
    p.output(final, atol=2e-3, rtol=2e-3)
    return p


# ------------------------------------------------------------ remaining groups

def reduce_cases():
    p = Program()
    x = p.input("x", randn(3, 4, 5))
    v = x.value.astype(np.float64)
    cases = [
        ("reduce_sum", v.sum(axis=1), dict(axes=[1])),
        ("reduce_mean", v.mean(axis=(0, 2), keepdims=True), dict(axes=[0, -1], keep_dims=True)),
        ("reduce_max", v.max(), dict()),
        ("reduce_min", v.min(axis=-1), dict(axes=[-1])),
        ("reduce_prod", v.prod(axis=0), dict(axes=[0])),
        ("reduce_l2_norm", np.sqrt((v ** 2).sum(axis=(1, 2))), dict(axes=[1, 2])),
        ("reduce_log_sum_exp", np.log(np.exp(v).sum(axis=2)), dict(axes=[2])),
        ("reduce_l1_norm", np.abs(v).sum(axis=(0, 1)), dict(axes=[0, 1])),
        ("reduce_sum_square", (v ** 2).sum(axis=-1, keepdims=True), dict(axes=[-1], keep_dims=True)),
    ]
    for op, ref, extra in cases:
        p.output(p.op(op, np.asarray(ref, np.float32), "fp32", x=x, **extra), atol=1e-5, rtol=1e-5)
    pos = p.input("pos", np.abs(randn(3, 4)) + 0.1)
    p.output(p.op("reduce_log_sum", np.log(pos.value.astype(np.float64).sum(axis=1)).astype(np.float32), "fp32", x=pos, axes=[1]),
             atol=1e-5, rtol=1e-5)
    p.output(p.op("reduce_argmax", np.argmax(v, axis=1).astype(np.int32), "int32", x=x, axis=1))
    p.output(p.op("reduce_argmin", np.argmin(v, axis=-1)[..., None].astype(np.int32), "int32", x=x, axis=-1, keep_dims=True))
    i = p.input("i", RNG.integers(-5, 5, size=(2, 3)).astype(np.int32), "int32")
    p.output(p.op("reduce_sum", i.value.sum(axis=1).astype(np.int32), "int32", x=i, axes=[1]))
    return {"reduce": p}


def pool_ref(x, kernel, stride, pads, average, exclude, ceil):
    spatial = x.ndim - 2
    if spatial == 1:
        x = x[:, :, None, :]
        kernel, stride, pads = (1,) + tuple(kernel), (1,) + tuple(stride), [(0, 0)] + list(pads)
    n, c, h, w = x.shape
    sizes = []
    for d, size in enumerate((h, w)):
        room = size + pads[d][0] + pads[d][1] - kernel[d]
        out = (-(-room // stride[d]) if ceil else room // stride[d]) + 1
        if ceil and (out - 1) * stride[d] >= size + pads[d][0]:
            out -= 1
        sizes.append(out)
    result = np.zeros((n, c, sizes[0], sizes[1]), np.float64)
    for oh in range(sizes[0]):
        for ow in range(sizes[1]):
            h0, w0 = oh * stride[0] - pads[0][0], ow * stride[1] - pads[1][0]
            hs, ws = range(h0, h0 + kernel[0]), range(w0, w0 + kernel[1])
            inside = [(a, b) for a in hs for b in ws if 0 <= a < h and 0 <= b < w]
            covered = sum(1 for a in hs for b in ws if a < h + pads[0][1] and b < w + pads[1][1])
            vals = np.stack([x[:, :, a, b] for a, b in inside], axis=-1)
            if average:
                result[:, :, oh, ow] = vals.sum(axis=-1) / (len(inside) if exclude else covered)
            else:
                result[:, :, oh, ow] = vals.max(axis=-1)
    if spatial == 1:
        result = result[:, :, 0, :]
    return result.astype(np.float32)


def pool_cases():
    p = Program()
    x1 = p.input("x1", randn(2, 3, 10))
    x2 = p.input("x2", randn(1, 2, 7, 6))
    p.output(p.op("max_pool", pool_ref(x1.value, (3,), (2,), [(0, 0)], False, False, False), "fp32", x=x1,
                  kernel_sizes=[3], strides=[2], pad_type="valid", pad=[0, 0], ceil_mode=False))
    p.output(p.op("avg_pool", pool_ref(x1.value, (3,), (2,), [(1, 1)], True, True, False), "fp32", x=x1,
                  kernel_sizes=[3], strides=[2], pad_type="custom", pad=[1, 1], exclude_padding_from_average=True, ceil_mode=False))
    p.output(p.op("avg_pool", pool_ref(x1.value, (3,), (2,), [(1, 1)], True, False, False), "fp32", x=x1,
                  kernel_sizes=[3], strides=[2], pad_type="custom", pad=[1, 1], exclude_padding_from_average=False, ceil_mode=False))
    p.output(p.op("max_pool", pool_ref(x2.value, (3, 2), (2, 2), [(0, 0), (0, 0)], False, False, True), "fp32", x=x2,
                  kernel_sizes=[3, 2], strides=[2, 2], pad_type="valid", pad=[0, 0, 0, 0], ceil_mode=True))
    p.output(p.op("avg_pool", pool_ref(x2.value, (2, 2), (1, 1), [same_pads(7, 2, 1, 1), same_pads(6, 2, 1, 1)], True, True, False),
                  "fp32", x=x2, kernel_sizes=[2, 2], strides=[1, 1], pad_type="same", pad=[0, 0, 0, 0],
                  exclude_padding_from_average=True, ceil_mode=False))
    p.output(p.op("l2_pool", np.sqrt(pool_ref(x2.value ** 2, (2, 3), (2, 1), [(0, 0), (0, 0)], True, False, False) * 6), "fp32",
                  x=x2, kernel_sizes=[2, 3], strides=[2, 1], pad_type="valid", pad=[0, 0, 0, 0]), atol=1e-5, rtol=1e-5)
    x3 = p.input("x3", randn(2, 2, 5, 4, 6))
    for op, kind in (("max_pool", "max"), ("avg_pool", "avg"), ("l2_pool", "l2")):
        p.output(p.op(op, pool3d_ref(x3.value, (2, 2, 3), (2, 1, 3), kind), "fp32", x=x3, kernel_sizes=[2, 2, 3],
                      strides=[2, 1, 3], pad_type="valid", pad=[0] * 6, ceil_mode=False), atol=1e-5, rtol=1e-5)
    return {"pool": p}


def gather_cases():
    p = Program()
    x = p.input("x", randn(5, 4, 3))
    idx = p.input("idx", np.array([[0, -1, 2], [3, 1, 1]], np.int32), "int32")
    p.output(p.op("gather", np.take(x.value, np.array([[0, 3, 2], [3, 1, 1]]), axis=1), "fp32", x=x, indices=idx, axis=1), atol=0)
    p.output(p.op("gather", np.take(x.value, np.array([[0, 4, 2], [3, 1, 1]]), axis=0), "fp32", x=x, indices=idx, axis=0), atol=0)
    xb = p.input("xb", randn(2, 5, 3))
    ib = p.input("ib", np.array([[4, 0, 1, 1], [2, 2, 3, -5]], np.int32), "int32")
    ref = np.stack([np.take(xb.value[b], np.array([[4, 0, 1, 1], [2, 2, 3, 0]])[b], axis=0) for b in range(2)])
    p.output(p.op("gather", ref, "fp32", x=xb, indices=ib, axis=1, batch_dims=1), atol=0)
    ia = p.input("ia", RNG.integers(0, 4, size=(5, 2, 3)).astype(np.int32), "int32")
    p.output(p.op("gather_along_axis", np.take_along_axis(x.value, ia.value, axis=1), "fp32", x=x, indices=ia, axis=1), atol=0)
    g = p.input("g", randn(3, 4, 5))
    ind = np.array([[2, 1], [0, 3]], np.int32)
    gi = p.input("gi", ind, "int32")
    p.output(p.op("gather_nd", g.value[ind[:, 0], ind[:, 1]], "fp32", x=g, indices=gi), atol=0)
    gb = p.input("gb", randn(2, 4, 5))
    bind = np.array([[[1], [3], [0]], [[2], [2], [1]]], np.int32)
    gbi = p.input("gbi", bind, "int32")
    ref = np.stack([gb.value[b][bind[b, :, 0]] for b in range(2)])
    p.output(p.op("gather_nd", ref, "fp32", x=gb, indices=gbi, batch_dims=1), atol=0)
    data = p.input("data", randn(4, 3))
    si = p.input("si", np.array([3, 0], np.int32), "int32")
    upd = p.input("upd", randn(2, 3))
    ref = data.value.copy()
    ref[[3, 0]] = upd.value
    p.output(p.op("scatter", ref, "fp32", data=data, indices=si, updates=upd, axis=0, mode="update"), atol=0)
    ref = data.value.copy()
    ref[[3, 0]] += upd.value
    p.output(p.op("scatter", ref, "fp32", data=data, indices=si, updates=upd, axis=0, mode="add"), atol=1e-6)
    upd2 = p.input("upd2", randn(4, 2))
    ref = data.value.copy()
    ref[:, [2, 1]] *= upd2.value
    sj = p.input("sj", np.array([2, 1], np.int32), "int32")
    p.output(p.op("scatter", ref, "fp32", data=data, indices=sj, updates=upd2, axis=-1, mode="mul"), atol=1e-6)
    along = np.array([[1, 0], [2, 1], [0, 2], [1, 2]], np.int32)
    sa = p.input("sa", along, "int32")
    ref = data.value.copy()
    np.put_along_axis(ref, along, upd2.value, axis=1)
    p.output(p.op("scatter_along_axis", ref, "fp32", data=data, indices=sa, updates=upd2, axis=1, mode="update"), atol=0)
    cube = p.input("cube", randn(4, 3, 2))
    nd = np.array([[1, 2], [3, 0], [1, 2]], np.int32)
    ndu = p.input("ndu", randn(3, 2))
    ref = cube.value.copy()
    for row, u in zip(nd, ndu.value):
        ref[row[0], row[1]] += u
    p.output(p.op("scatter_nd", ref, "fp32", data=cube, indices=p.input("nd", nd, "int32"), updates=ndu), atol=1e-6)
    rows = np.array([[2], [0]], np.int32)
    rowu = p.input("rowu", randn(2, 3, 2))
    ref = cube.value.copy()
    ref[[2, 0]] = rowu.value
    p.output(p.op("scatter_nd", ref, "fp32", data=cube, indices=p.input("rows", rows, "int32"), updates=rowu, mode="update"), atol=0)
    return {"gather": p}


def sequence_cases():
    p = Program()
    x = p.input("x", randn(3, 6))
    order = np.argsort(-x.value, axis=-1, kind="stable")[:, :2]
    values, indices = p.op("topk", [np.take_along_axis(x.value, order, -1), order.astype(np.int32)], ["fp32", "int32"],
                           x=x, k=2, axis=-1, ascending=False)
    p.output(values, atol=0)
    p.output(indices)
    order = np.argsort(x.value, axis=0, kind="stable")[:2]
    values, indices = p.op("topk", [np.take_along_axis(x.value, order, 0), order.astype(np.int32)], ["fp32", "int32"],
                           x=x, k=2, axis=0, ascending=True)
    p.output(values, atol=0)
    p.output(indices)
    v = x.value.astype(np.float64)
    p.output(p.op("cumsum", np.cumsum(v, axis=1).astype(np.float32), "fp32", x=x, axis=1), atol=1e-6)
    exclusive = np.cumsum(v, axis=1) - v
    p.output(p.op("cumsum", exclusive.astype(np.float32), "fp32", x=x, axis=-1, exclusive=True), atol=1e-6)
    reverse = np.flip(np.cumsum(np.flip(v, 0), axis=0), 0)
    p.output(p.op("cumsum", reverse.astype(np.float32), "fp32", x=x, axis=0, reverse=True), atol=1e-6)
    p.output(p.op("cumsum", (reverse - v).astype(np.float32), "fp32", x=x, axis=0, reverse=True, exclusive=True), atol=1e-6)
    b = p.input("b", randn(2, 4, 5))
    rows, cols = np.indices((4, 5))
    p.output(p.op("band_part", b.value * ((rows - cols <= 1) & (cols - rows <= 0)), "fp32", x=b, lower=1, upper=0), atol=0)
    p.output(p.op("band_part", b.value * (cols - rows <= 1), "fp32", x=b, lower=-1, upper=1), atol=0)
    hot = np.array([[0, 3, 1], [2, 2, 0]], np.int32)
    h = p.input("h", hot, "int32")
    p.output(p.op("one_hot", np.eye(4, dtype=np.int32)[hot], "int32", indices=h, one_hot_vector_size=4, axis=-1))
    ref = np.where(np.moveaxis(np.eye(4)[hot], -1, 0) == 1, 5.0, -1.0).astype(np.float32)
    p.output(p.op("one_hot", ref, "fp32", indices=h, one_hot_vector_size=4, axis=0, on_value=5.0, off_value=-1.0), atol=0)
    boxes = np.concatenate([RNG.uniform(0, 10, size=(2, 8, 2)), RNG.uniform(1, 4, size=(2, 8, 2))], axis=-1).astype(np.float32)
    scores = RNG.random((2, 8, 3)).astype(np.float32)
    bx = p.input("boxes", boxes)
    sc = p.input("scores", scores)
    for per_class in (False, True):
        refs = nms_ref(boxes, scores, 0.2, 0.3, 5, per_class)
        outs = p.op("non_maximum_suppression", list(refs), ["fp32", "fp32", "int32", "int32"], boxes=bx, scores=sc,
                    iou_threshold=0.2, score_threshold=0.3, max_boxes=5, per_class_suppression=per_class)
        for out in outs:
            p.output(out, atol=0)
    return {"sequence": p}


def nms_ref(boxes, scores, iou_threshold, score_threshold, max_boxes, per_class):
    """Greedy suppression by best class score; boxes are [center x, center y, width, height]."""
    def iou(a, b):
        w = min(a[0] + a[2] / 2, b[0] + b[2] / 2) - max(a[0] - a[2] / 2, b[0] - b[2] / 2)
        h = min(a[1] + a[3] / 2, b[1] + b[3] / 2) - max(a[1] - a[3] / 2, b[1] - b[3] / 2)
        if w <= 0 or h <= 0:
            return 0.0
        return w * h / (a[2] * a[3] + b[2] * b[3] - w * h)
    batch, n, classes = scores.shape
    out_boxes = np.zeros((batch, max_boxes, 4), np.float32)
    out_scores = np.zeros((batch, max_boxes, classes), np.float32)
    out_indices = np.full((batch, max_boxes), -1, np.int32)
    counts = np.zeros(batch, np.int32)
    for b in range(batch):
        best, best_class = scores[b].max(-1), scores[b].argmax(-1)
        kept = []
        for i in np.argsort(-best, kind="stable"):
            if len(kept) == max_boxes or best[i] <= score_threshold:
                break
            if not any((not per_class or best_class[k] == best_class[i]) and iou(boxes[b, k], boxes[b, i]) > iou_threshold
                       for k in kept):
                kept.append(i)
        for slot, i in enumerate(kept):
            out_boxes[b, slot], out_scores[b, slot], out_indices[b, slot] = boxes[b, i], scores[b, i], i
        counts[b] = len(kept)
    return out_boxes, out_scores, out_indices, counts


def sigmoid(v):
    return 1 / (1 + np.exp(-v))


def lstm_ref(x, h0, c0, wih, whh, bias, peephole=None, reverse=False, clip=None):
    steps = x.shape[0]
    hidden = whh.shape[1]
    h, c = h0.astype(np.float64), c0.astype(np.float64)
    outputs = [None] * steps
    for s in range(steps):
        t = steps - 1 - s if reverse else s
        g = x[t] @ wih.T + h @ whh.T + bias
        pi, pf, po = (np.zeros(hidden),) * 3 if peephole is None else np.split(peephole, 3)
        i = sigmoid(g[:, :hidden] + pi * c)
        f = sigmoid(g[:, hidden:2 * hidden] + pf * c)
        z = np.tanh(g[:, 3 * hidden:])
        c = f * c + i * z
        if clip is not None:
            c = np.clip(c, -clip, clip)
        o = sigmoid(g[:, 2 * hidden:3 * hidden] + po * c)
        h = o * np.tanh(c)
        outputs[t] = h
    return np.stack(outputs), h, c


def lstm_cases():
    p = Program()
    steps, batch, inputs, hidden = 5, 2, 3, 4
    x = p.input("x", randn(steps, batch, inputs))
    h0 = p.input("h0", randn(batch, hidden, scale=0.5))
    c0 = p.input("c0", randn(batch, hidden, scale=0.5))
    wih, whh, bias = randn(4 * hidden, inputs, scale=0.5), randn(4 * hidden, hidden, scale=0.5), randn(4 * hidden, scale=0.5)
    seq, hn, cn = lstm_ref(x.value, h0.value, c0.value, wih, whh, bias)
    outs = p.op("lstm", [seq, hn, cn], "fp32", x=x, initial_h=h0, initial_c=c0, weight_ih=p.const(wih), weight_hh=p.const(whh),
                bias=p.const(bias), direction="forward", output_sequence=True, recurrent_activation="sigmoid",
                cell_activation="tanh", activation="tanh")
    for out in outs:
        p.output(out, atol=1e-5)
    peep = randn(3 * hidden, scale=0.5)
    seq, hn, cn = lstm_ref(x.value, h0.value, c0.value, wih, whh, bias, peephole=peep, reverse=True, clip=0.4)
    outs = p.op("lstm", [seq[0:1], hn, cn], "fp32", x=x, initial_h=h0, initial_c=c0, weight_ih=p.const(wih),
                weight_hh=p.const(whh), bias=p.const(bias), peephole=p.const(peep), direction="reverse",
                output_sequence=False, clip=0.4)
    for out in outs:
        p.output(out, atol=1e-5)
    hb = p.input("hb", randn(batch, 2 * hidden, scale=0.5))
    cb = p.input("cb", randn(batch, 2 * hidden, scale=0.5))
    wih2, whh2, bias2 = randn(4 * hidden, inputs, scale=0.5), randn(4 * hidden, hidden, scale=0.5), randn(4 * hidden, scale=0.5)
    fseq, fh, fc = lstm_ref(x.value, hb.value[:, :hidden], cb.value[:, :hidden], wih, whh, bias)
    bseq, bh, bc = lstm_ref(x.value, hb.value[:, hidden:], cb.value[:, hidden:], wih2, whh2, bias2, reverse=True)
    last = np.concatenate([fseq[-1], bseq[0]], axis=-1)[None]
    outs = p.op("lstm", [last, np.concatenate([fh, bh], -1), np.concatenate([fc, bc], -1)], "fp32", x=x, initial_h=hb,
                initial_c=cb, weight_ih=p.const(wih), weight_hh=p.const(whh), bias=p.const(bias),
                weight_ih_back=p.const(wih2), weight_hh_back=p.const(whh2), bias_back=p.const(bias2),
                direction="bidirectional", output_sequence=False)
    for out in outs:
        p.output(out, atol=1e-5)
    wz, wh, bz = randn(3 * hidden, inputs, scale=0.5), randn(3 * hidden, hidden, scale=0.5), randn(3 * hidden, scale=0.5)
    seq, hn = gru_ref(x.value, h0.value, wz, wh, bz)
    outs = p.op("gru", [seq, hn], "fp32", x=x, initial_h=h0, weight_ih=p.const(wz), weight_hh=p.const(wh), bias=p.const(bz),
                direction="forward", output_sequence=True)
    for out in outs:
        p.output(out, atol=1e-5)
    seq, hn = gru_ref(x.value, h0.value, wz, wh, np.zeros(3 * hidden), reverse=True)
    outs = p.op("gru", [hn[None], hn], "fp32", x=x, initial_h=h0, weight_ih=p.const(wz), weight_hh=p.const(wh),
                direction="reverse", output_sequence=False)
    for out in outs:
        p.output(out, atol=1e-5)
    ib = randn(3 * hidden, scale=0.5)
    seq, hn = gru_ref(x.value, h0.value, wz, wh, bz, input_bias=ib, reset_after=True)
    outs = p.op("gru", [seq, hn], "fp32", x=x, initial_h=h0, weight_ih=p.const(wz), weight_hh=p.const(wh), bias=p.const(bz),
                input_bias=p.const(ib), reset_after=True, output_sequence=True)
    for out in outs:
        p.output(out, atol=1e-5)
    wr, whr, br = randn(hidden, inputs, scale=0.5), randn(hidden, hidden, scale=0.5), randn(hidden, scale=0.5)
    h = h0.value.astype(np.float64)
    states = []
    for t in range(steps):
        h = np.maximum(x.value[t] @ wr.T + h @ whr.T + br, 0)
        states.append(h)
    outs = p.op("rnn", [np.stack(states), h], "fp32", x=x, initial_h=h0, weight_ih=p.const(wr), weight_hh=p.const(whr),
                bias=p.const(br), output_sequence=True, activation="relu")
    for out in outs:
        p.output(out, atol=1e-5)
    return {"lstm": p}


def gru_ref(x, h0, wih, whh, bias, reverse=False, input_bias=None, reset_after=False):
    hidden = whh.shape[1]
    h = h0.astype(np.float64)
    outputs = [None] * x.shape[0]
    input_bias = np.zeros(3 * hidden) if input_bias is None else input_bias
    for s in range(x.shape[0]):
        t = x.shape[0] - 1 - s if reverse else s
        projected = x[t] @ wih.T + input_bias
        state = h @ whh.T + bias
        z = sigmoid(projected[:, :hidden] + state[:, :hidden])
        r = sigmoid(projected[:, hidden:2 * hidden] + state[:, hidden:2 * hidden])
        if reset_after:
            o = np.tanh(projected[:, 2 * hidden:] + r * state[:, 2 * hidden:])
        else:
            o = np.tanh(projected[:, 2 * hidden:] + (r * h) @ whh[2 * hidden:].T + bias[2 * hidden:])
        h = (1 - z) * o + z * h
        outputs[t] = h
    return np.stack(outputs), h


def attention_ref(q, k, v, mask=None):
    scores = q.astype(np.float64) @ np.swapaxes(k, -1, -2) / math.sqrt(q.shape[-1])
    if mask is not None:
        scores = scores + (np.where(mask, 0.0, -np.inf) if mask.dtype == bool else mask)
    return (softmax(scores, -1) @ v).astype(np.float32)


def attention_cases():
    p = Program(opset="ios18")
    q = p.input("q", randn(2, 3, 4, 8))
    k = p.input("k", randn(2, 3, 6, 8))
    v = p.input("v", randn(2, 3, 6, 5))
    p.output(p.op("scaled_dot_product_attention", attention_ref(q.value, k.value, v.value), "fp32", query=q, key=k, value=v))
    causal = np.tril(np.ones((4, 6), bool), k=2)
    m = p.input("m", causal, "bool")
    p.output(p.op("scaled_dot_product_attention", attention_ref(q.value, k.value, v.value, causal), "fp32",
                  query=q, key=k, value=v, attn_mask=m))
    additive = randn(1, 3, 1, 6)
    a = p.input("a", additive)
    p.output(p.op("scaled_dot_product_attention", attention_ref(q.value, k.value, v.value, additive), "fp32",
                  query=q, key=k, value=v, attn_mask=a))
    # One query over many keys, as a decoder step: the keys are scored in parts and merged, here with the later
    # keys all masked out, so a whole part adds nothing.
    q1 = p.input("q1", randn(1, 2, 1, 8))
    k1 = p.input("k1", randn(1, 2, 300, 8))
    v1 = p.input("v1", randn(1, 2, 300, 5))
    p.output(p.op("scaled_dot_product_attention", attention_ref(q1.value, k1.value, v1.value), "fp32", query=q1, key=k1,
                  value=v1), atol=1e-5)
    early = (np.arange(300) < 100).reshape(1, 1, 1, 300)
    m1 = p.input("m1", early, "bool")
    p.output(p.op("scaled_dot_product_attention", attention_ref(q1.value, k1.value, v1.value, early), "fp32", query=q1,
                  key=k1, value=v1, attn_mask=m1), atol=1e-5)
    return {"attention": p, "attention_chain": attention_chain_program()}


def attention_chain_program():
    """Attention written as matmul, scaling, mask, softmax and matmul, as converted programs write it: over more
    query rows than one block, with a broadcast additive mask, by division instead of product, with the scores
    also returned (so they must exist), and with keys given as [E, S] and values as [Ev, S] (a decoder's caches)."""
    p = Program()
    q = p.input("q", randn(1, 2, 70, 8))
    k = p.input("k", randn(1, 2, 9, 8))
    v = p.input("v", randn(1, 2, 9, 5))
    mask = p.input("mask", np.where(np.tril(np.ones((70, 9), bool), k=-40), 0, -1e4).reshape(1, 1, 70, 9))

    k_turned = p.input("k_turned", np.ascontiguousarray(np.swapaxes(k.value, -1, -2)))
    v_turned = p.input("v_turned", np.ascontiguousarray(np.swapaxes(v.value, -1, -2)))

    def chain(scale_op, factor, with_mask, keep_scores, turned=False):
        raw = q.value @ np.swapaxes(k.value, -1, -2)
        if turned:
            scores = p.op("matmul", raw, "fp32", x=q, y=k_turned, transpose_x=False, transpose_y=False)
        else:
            scores = p.op("matmul", raw, "fp32", x=q, y=k, transpose_x=False, transpose_y=True)
        c = p.const(np.float32(factor), "fp32")
        scaled_ref = raw * factor if scale_op == "mul" else raw / factor
        scaled = p.op(scale_op, scaled_ref, "fp32", x=scores, y=c)
        if with_mask:
            scaled = p.op("add", scaled.value + mask.value, "fp32", x=scaled, y=mask)
        weights = p.op("softmax", softmax(scaled.value, -1), "fp32", x=scaled, axis=-1)
        if keep_scores:
            p.output(weights, atol=1e-5)
        if turned:
            p.output(p.op("matmul", weights.value @ v.value, "fp32", x=weights, y=v_turned, transpose_x=False,
                          transpose_y=True), atol=1e-5)
        else:
            p.output(p.op("matmul", weights.value @ v.value, "fp32", x=weights, y=v), atol=1e-5)

    chain("mul", 0.35, True, False)
    chain("real_div", 2.5, False, False)
    chain("mul", 0.35, True, True)
    chain("mul", 0.35, True, False, turned=True)

    # One query against many turned keys and values, as a decoder's cross-attention: scored in parts and merged.
    q1 = p.input("q1", randn(1, 2, 1, 8))
    k1 = p.input("k1_turned", randn(1, 2, 8, 300))
    v1 = p.input("v1_turned", randn(1, 2, 5, 300))
    raw = q1.value @ k1.value
    scores = p.op("matmul", raw, "fp32", x=q1, y=k1, transpose_x=False, transpose_y=False)
    scaled = p.op("mul", raw * 0.35, "fp32", x=scores, y=p.const(np.float32(0.35), "fp32"))
    weights = p.op("softmax", softmax(scaled.value, -1), "fp32", x=scaled, axis=-1)
    p.output(p.op("matmul", weights.value @ np.swapaxes(v1.value, -1, -2), "fp32", x=weights, y=v1, transpose_x=False,
                  transpose_y=True), atol=1e-5)
    return p


def pack_bits(values, bits):
    """Packs unsigned values of `bits` each, lowest bits first."""
    total = bytearray((len(values) * bits + 7) // 8)
    for i, value in enumerate(values):
        for b in range(bits):
            if (int(value) >> b) & 1:
                position = i * bits + b
                total[position // 8] |= 1 << (position % 8)
    return bytes(total)


def constexpr_cases():
    cases = {}
    # iOS 16 forms, arguments written as attributes.
    p = Program(opset="ios16")
    x = p.input("x", randn(4, 6))
    q = RNG.integers(-128, 127, size=(4, 6)).astype(np.int8)
    scale = (np.abs(randn(4)) * 0.05 + 0.01).astype(np.float16).astype(np.float32)
    zero = RNG.integers(-3, 3, size=4).astype(np.int8)
    w = p.constexpr("constexpr_affine_dequantize", (q.astype(np.float32) - zero[:, None]) * scale[:, None], "fp16", True,
                    quantized_data=p.constant_text(q, "int8", blob=True), zero_point=p.constant_text(zero, "int8"),
                    scale=p.constant_text(scale, "fp16"), axis="int32(0)")
    p.output(p.op("mul", x.value * w.value, "fp32", x=x, y=p.op("cast", w.value, "fp32", x=w, dtype="fp32")), atol=1e-5)
    lut = randn(16).astype(np.float16).astype(np.float32)
    indices = RNG.integers(0, 16, size=24)
    dense = lut[indices].reshape(4, 6)
    t = p.constexpr("constexpr_lut_to_dense", dense, "fp16", True, lut=p.constant_text(lut, "fp16"),
                    indices=p.constant_text(np.frombuffer(pack_bits(indices, 4), np.uint8), "uint8", blob=True),
                    shape=p.constant_text(np.array([4, 6], np.uint32), "uint32"))
    p.output(p.op("cast", t.value, "fp32", x=t, dtype="fp32"), atol=0)
    dense = np.where(RNG.random((3, 5)) < 0.5, randn(3, 5), 0).astype(np.float16).astype(np.float32)
    mask = (dense != 0).reshape(-1).astype(np.uint8)
    sp = p.constexpr("constexpr_sparse_to_dense", dense, "fp16", True,
                     nonzero_data=p.constant_text(dense[dense != 0], "fp16"),
                     mask=p.constant_text(np.frombuffer(pack_bits(mask, 1), np.uint8), "uint8", blob=True),
                     shape=p.constant_text(np.array([3, 5], np.uint32), "uint32"))
    p.output(p.op("cast", sp.value, "fp32", x=sp, dtype="fp32"), atol=0)
    half = randn(2, 3).astype(np.float16).astype(np.float32)
    wide = p.constexpr("constexpr_cast", half, "fp32", True, source_val=p.constant_text(half, "fp16"),
                       output_dtype='string("fp32")')
    p.output(p.op("mul", half * x.value[:2, :3], "fp32", x=wide, y=p.op("slice_by_size", x.value[:2, :3], "fp32", x=x,
                                                                       begin=[0, 0], size=[2, 3])), atol=1e-6)
    cases["constexpr_ios16"] = p

    # iOS 18 forms, arguments written as inputs.
    p = Program(opset="ios18")
    data = RNG.integers(-8, 8, size=(8, 6)).astype(np.int8)
    bscale = (np.abs(randn(2, 3)) + 0.1).astype(np.float16).astype(np.float32)
    boffset = RNG.integers(-2, 2, size=(2, 3)).astype(np.int8)
    expanded = np.repeat(np.repeat(bscale, 4, 0), 2, 1) * (data - np.repeat(np.repeat(boffset, 4, 0), 2, 1))
    d = p.constexpr("constexpr_blockwise_shift_scale", expanded, "fp16", False, data=p.constant_text(data, "int8", blob=True),
                    scale=p.constant_text(bscale, "fp16"), offset=p.constant_text(boffset, "int8"))
    p.output(p.op("cast", d.value, "fp32", x=d, dtype="fp32"), atol=0)
    # Two tables of 2-bit scalar entries over the rows, as blocks of 4 rows each.
    tables = randn(2, 1, 4, 1).astype(np.float16).astype(np.float32)
    idx = RNG.integers(0, 4, size=(8, 3))
    dense = np.concatenate([tables[0, 0, idx[:4], 0], tables[1, 0, idx[4:], 0]])
    l = p.constexpr("constexpr_lut_to_dense", dense, "fp16", False,
                    indices=p.constant_text(idx, "uint2", packed=pack_bits(idx.reshape(-1), 2)),
                    lut=p.constant_text(tables, "fp16"))
    p.output(p.op("cast", l.value, "fp32", x=l, dtype="fp32"), atol=0)
    # Vector palettization: each 1-bit index picks a vector of 3 values laid along axis 1.
    vectors = randn(1, 1, 2, 3).astype(np.float16).astype(np.float32)
    vidx = RNG.integers(0, 2, size=(2, 2))
    vdense = vectors[0, 0][vidx].reshape(2, 6)
    vl = p.constexpr("constexpr_lut_to_dense", vdense, "fp16", False,
                     indices=p.constant_text(vidx, "uint1", packed=pack_bits(vidx.reshape(-1), 1)),
                     lut=p.constant_text(vectors, "fp16"), vector_axis="int32(1)")
    p.output(p.op("cast", vl.value, "fp32", x=vl, dtype="fp32"), atol=0)
    sdense = np.where(RNG.random((4, 4)) < 0.4, randn(4, 4), 0).astype(np.float16).astype(np.float32)
    smask = (sdense != 0).astype(np.uint8)
    sd = p.constexpr("constexpr_sparse_to_dense", sdense, "fp16", False,
                     nonzero_data=p.constant_text(sdense[sdense != 0], "fp16"),
                     mask=p.constant_text(smask, "uint1", packed=pack_bits(smask.reshape(-1), 1)))
    p.output(p.op("cast", sd.value, "fp32", x=sd, dtype="fp32"), atol=0)
    # Sparse and quantized: int8 nonzero values, scaled per block of two rows.
    qmask = (RNG.random((4, 4)) < 0.5).astype(np.uint8)
    qvalues = RNG.integers(-8, 8, size=int(qmask.sum())).astype(np.int8)
    qscale = (np.abs(randn(2, 1)) + 0.1).astype(np.float16).astype(np.float32)
    qoffset = RNG.integers(-2, 2, size=(2, 1)).astype(np.int8)
    rows = np.nonzero(qmask)[0]
    scaled = qscale[rows // 2, 0] * (qvalues - qoffset[rows // 2, 0])
    qdense = np.zeros((4, 4), np.float32)
    qdense[qmask == 1] = scaled
    n = len(qvalues)
    p.lines.append(f'tensor<uint1, [4, 4]> qm, tensor<fp16, [{n}]> qv = constexpr_sparse_blockwise_shift_scale('
                   f'data_mask = {p.constant_text(qmask, "uint1", packed=pack_bits(qmask.reshape(-1), 1))}, '
                   f'nonzero_data = {p.constant_text(qvalues, "int8", blob=True)}, scale = {p.constant_text(qscale, "fp16")}, '
                   f'offset = {p.constant_text(qoffset, "int8")})[name = string("qm")];')
    qd = p.constexpr("constexpr_sparse_to_dense", qdense, "fp16", False, nonzero_data="qv", mask="qm")
    p.output(p.op("cast", qd.value, "fp32", x=qd, dtype="fp32"), atol=1e-3, rtol=1e-3)
    cases["constexpr_ios18"] = p

    # Palettized nonzero values: 2-bit indices into a table per block of two rows, each entry a vector of two
    # values laid along the columns; and 1-bit indices into scalar tables per 2 × 3 block.
    p = Program(opset="ios18")
    for shape, tables, bits, vector_axis in (((4, 3), (2, 1, 4, 2), 2, 1), ((4, 6), (2, 2, 2, 1), 1, None)):
        mask = (RNG.random(shape) < 0.5).astype(np.uint8)
        lut = randn(*tables).astype(np.float16).astype(np.float32)
        indices = RNG.integers(0, tables[-2], size=int(mask.sum()))
        size = tables[-1]
        block = (shape[0] // tables[0], shape[1] // tables[1])
        dense = np.zeros((shape[0], shape[1] * size), np.float32) if vector_axis == 1 else np.zeros(shape, np.float32)
        for (r, c), index in zip(np.argwhere(mask), indices):
            vector = lut[r // block[0], c // block[1], index]
            if vector_axis == 1:
                dense[r, c * size:(c + 1) * size] = vector
            else:
                dense[r, c] = vector[0]
        out_mask = np.repeat(mask, size, axis=1) if vector_axis == 1 else mask
        count = int(out_mask.sum())
        name = p.fresh("lut_sparse")
        axis = f", vector_axis = int32({vector_axis})" if vector_axis is not None else ""
        p.lines.append(f'tensor<uint1, [{", ".join(map(str, out_mask.shape))}]> {name}_mask, tensor<fp16, [{count}]> {name}_values = '
                       f'constexpr_lut_to_sparse(indices_mask = {p.constant_text(mask, "uint1", packed=pack_bits(mask.reshape(-1), 1))}, '
                       f'indices_nonzero_data = {p.constant_text(indices, f"uint{bits}", packed=pack_bits(indices, bits))}, '
                       f'lut = {p.constant_text(lut, "fp16")}{axis})[name = string("{name}")];')
        sd = p.constexpr("constexpr_sparse_to_dense", dense, "fp16", False, nonzero_data=f"{name}_values", mask=f"{name}_mask")
        p.output(p.op("cast", sd.value, "fp32", x=sd, dtype="fp32"), atol=0)
    cases["constexpr_lut_sparse"] = p

    p = Program(opset="ios17")
    x = p.input("x", randn(3, 4, scale=2))
    scale = (np.abs(randn(4)) * 0.05 + 0.02).astype(np.float32)
    zero = RNG.integers(-3, 3, size=4).astype(np.int8)
    q = np.clip(np.round(x.value / scale + zero), -128, 127).astype(np.int32)
    qv = p.op("quantize", q, "int8", input=x, scale=p.const(scale), zero_point=p.const(zero, "int8"), axis=1, output_dtype="int8")
    p.output(p.op("cast", q, "int32", x=qv, dtype="int32"))
    p.output(p.op("dequantize", ((q - zero) * scale).astype(np.float32), "fp32", input=qv, scale=p.const(scale),
                  zero_point=p.const(zero, "int8"), axis=1), atol=1e-6)
    uq = np.clip(np.round(x.value / np.float32(0.1) + 100), 0, 255).astype(np.int32)
    uv = p.op("quantize", uq, "uint8", input=x, scale=p.const(np.float32(0.1)), zero_point=p.const(np.uint8(100), "uint8"),
              output_dtype="uint8")
    p.output(p.op("cast", uq, "int32", x=uv, dtype="int32"))
    p.output(p.op("dequantize", (uq * np.float32(0.1)).astype(np.float32), "fp32", input=uv, scale=p.const(np.float32(0.1))), atol=1e-5)
    cases["quantize"] = p
    return cases


# ------------------------------------------------------------ state and control flow

class Steps:
    """A program run several times with a state; step_N.json holds prediction N's inputs and outputs."""

    def __init__(self, program, steps):
        self.program = program
        self.steps = steps

    def write(self, folder):
        self.program.write(folder)
        for index, (feeds, outputs) in enumerate(self.steps):
            self.program.write_step(folder, index, feeds, outputs)


def kv_cache_case(positions=6, heads=2, dim=4, steps=4):
    """Each prediction writes one key into its position of a cache state and attends over the cache."""
    p = Program(opset="ios18")
    shape = (1, heads, positions, dim)
    cache = p.state("cache", shape, "fp16")
    k = p.input("k", randn(1, heads, 1, dim))
    q = p.input("q", randn(1, heads, 1, dim))
    pos = p.input("pos", np.array([0], np.int32), "int32")
    k16 = p.op("cast", k.value, "fp16", x=k, dtype="fp16")
    begin = p.op("concat", np.array([0, 0, 0, 0], np.int32), "int32", values=(p.const(np.array([0, 0], np.int32)), pos,
                 p.const(np.array([0], np.int32))), axis=0)
    end = p.op("add", np.array([1, heads, 1, dim], np.int32), "int32", x=begin, y=p.const(np.array([1, heads, 1, dim], np.int32)))
    current = p.op("read_state", np.zeros(shape, np.float32), "fp16", input=cache)
    updated = p.op("slice_update", np.zeros(shape, np.float32), "fp16", x=current, update=k16, begin=begin, end=end)
    p.statement(f'write_state(data = {updated.name}, input = cache)[name = string("write_cache")];')
    again = p.op("read_state", np.zeros(shape, np.float32), "fp16", input=cache)
    keys = p.op("cast", np.zeros(shape, np.float32), "fp32", _name="keys", x=again, dtype="fp32")
    scores = p.op("matmul", np.zeros((1, heads, 1, positions), np.float32), "fp32", _name="scores", x=q, y=keys,
                  transpose_x=False, transpose_y=True)
    p.output(keys)
    p.output(scores)
    state = np.zeros(shape, np.float32)
    steps_data = []
    for t in range(steps):
        kt, qt = randn(1, heads, 1, dim), randn(1, heads, 1, dim)
        state[:, :, t:t + 1, :] = kt.astype(np.float16).astype(np.float32)
        ref = qt.astype(np.float64) @ np.swapaxes(state, -1, -2)
        steps_data.append(([("k", "fp32", kt), ("q", "fp32", qt), ("pos", "int32", np.array([t], np.int32))],
                           [("keys", "fp32", state.copy(), 0, 0), ("scores", "fp32", ref.astype(np.float32), 1e-5, 1e-5)]))
    return Steps(p, steps_data)


def counter_case():
    """coreml_update_state: a running sum that each prediction adds its input to."""
    p = Program(opset="ios18")
    total = p.state("total", (3,))
    x = p.input("x", randn(3))
    current = p.op("read_state", np.zeros(3, np.float32), "fp32", input=total)
    summed = p.op("add", np.zeros(3, np.float32), "fp32", x=current, y=x)
    after = p.op("coreml_update_state", np.zeros(3, np.float32), "fp32", _name="after", state=total, value=summed)
    p.output(after)
    running = np.zeros(3)
    steps_data = []
    for _ in range(3):
        xt = randn(3)
        running = running + xt
        steps_data.append(([("x", "fp32", xt)], [("after", "fp32", running.astype(np.float32), 1e-6, 1e-6)]))
    return Steps(p, steps_data)


def read_across_write_case():
    """A value read from a state, still used after the state is overwritten, keeps what was read."""
    p = Program(opset="ios18")
    memory = p.state("memory", (3,))
    x = p.input("x", randn(3))
    before = p.op("read_state", np.zeros(3, np.float32), "fp32", input=memory)
    p.statement(f'write_state(data = {x.name}, input = memory)[name = string("write_memory")];')
    previous = p.op("mul", np.zeros(3, np.float32), "fp32", _name="previous", x=before, y=1.0)
    p.output(previous)
    held = np.zeros(3, np.float32)
    steps_data = []
    for _ in range(3):
        xt = randn(3)
        steps_data.append(([("x", "fp32", xt)], [("previous", "fp32", held.copy(), 0, 0)]))
        held = xt
    return Steps(p, steps_data)


def update_beside_reads_case():
    """A slice_update of a state written back to it, while other reads of the state still need it as it was: one
    read before the update and used after it (state "first"), one read after the update but before the write
    (state "second"). Both keep the values from before the update."""
    p = Program(opset="ios18")
    x = p.input("x", randn(1))
    outputs = []
    for name in ("first", "second"):
        state = p.state(name, (4,))
        current = p.op("read_state", np.zeros(4, np.float32), "fp32", input=state)
        early = p.op("read_state", np.zeros(4, np.float32), "fp32", input=state) if name == "first" else None
        updated = p.op("slice_update", np.zeros(4, np.float32), "fp32", x=current, update=x, begin=[1], end=[2])
        late = early if early is not None else p.op("read_state", np.zeros(4, np.float32), "fp32", input=state)
        p.output(p.op("mul", np.zeros(4, np.float32), "fp32", _name=f"{name}_before", x=late, y=1.0))
        p.statement(f'write_state(data = {updated.name}, input = {name})[name = string("write_{name}")];')
        after = p.op("read_state", np.zeros(4, np.float32), "fp32", input=state)
        p.output(p.op("mul", np.zeros(4, np.float32), "fp32", _name=f"{name}_after", x=after, y=1.0))
        outputs.append(name)
    held = np.zeros(4, np.float32)
    steps_data = []
    for _ in range(3):
        xt = randn(1)
        now = held.copy()
        now[1] = xt[0]
        expected = []
        for name in outputs:
            expected += [(f"{name}_before", "fp32", held.copy(), 0, 0), (f"{name}_after", "fp32", now.copy(), 0, 0)]
        steps_data.append(([("x", "fp32", xt)], expected))
        held = now
    return Steps(p, steps_data)


def attended_cache_case(positions=6, heads=2, dim=4, steps=4):
    """A decoder's self-attention cache: each prediction writes one key (its values the same key) into position `pos`
    of an fp16 state, and one query row attends over the cache, once through the chain of matmul, scaling, mask,
    softmax and matmul ("chain") and once through scaled_dot_product_attention ("fused"); the mask hides the positions
    not yet written. Every step that touches the state can read it in half precision."""
    p = Program(opset="ios18")
    shape = (1, heads, positions, dim)
    cache = p.state("cache", shape, "fp16")
    k = p.input("k", randn(1, heads, 1, dim))
    q = p.input("q", randn(1, heads, 1, dim))
    mask = p.input("mask", np.zeros((1, 1, 1, positions), np.float32))
    pos = p.input("pos", np.array([0], np.int32), "int32")
    k16 = p.op("cast", k.value, "fp16", x=k, dtype="fp16")
    begin = p.op("concat", np.array([0, 0, 0, 0], np.int32), "int32", values=(p.const(np.array([0, 0], np.int32)), pos,
                 p.const(np.array([0], np.int32))), axis=0)
    end = p.op("add", np.array([1, heads, 1, dim], np.int32), "int32", x=begin, y=p.const(np.array([1, heads, 1, dim], np.int32)))
    current = p.op("read_state", np.zeros(shape, np.float32), "fp16", input=cache)
    updated = p.op("slice_update", np.zeros(shape, np.float32), "fp16", x=current, update=k16, begin=begin, end=end)
    p.statement(f'write_state(data = {updated.name}, input = cache)[name = string("write_cache")];')
    scores = p.op("matmul", np.zeros((1, heads, 1, positions), np.float32), "fp32", x=q, y=updated, transpose_x=False,
                  transpose_y=True)
    scaled = p.op("mul", np.zeros((1, heads, 1, positions), np.float32), "fp32", x=scores,
                  y=p.const(np.float32(1 / np.sqrt(dim))))
    hidden = p.op("add", np.zeros((1, heads, 1, positions), np.float32), "fp32", x=scaled, y=mask)
    weights = p.op("softmax", np.zeros((1, heads, 1, positions), np.float32), "fp32", x=hidden, axis=-1)
    p.output(p.op("matmul", np.zeros((1, heads, 1, dim), np.float32), "fp32", _name="chain", x=weights, y=updated,
                  transpose_x=False, transpose_y=False))
    p.output(p.op("scaled_dot_product_attention", np.zeros((1, heads, 1, dim), np.float32), "fp32", _name="fused",
                  query=q, key=updated, value=updated, attn_mask=mask))
    state = np.zeros(shape, np.float32)
    steps_data = []
    for t in range(steps):
        kt, qt = randn(1, heads, 1, dim), randn(1, heads, 1, dim)
        state[:, :, t:t + 1, :] = kt.astype(np.float16).astype(np.float32)
        mt = np.where(np.arange(positions) <= t, 0.0, -1e4).astype(np.float32).reshape(1, 1, 1, positions)
        ref = attention_ref(qt, state, state, mt).astype(np.float32)
        steps_data.append(([("k", "fp32", kt), ("q", "fp32", qt), ("mask", "fp32", mt), ("pos", "int32", np.array([t], np.int32))],
                           [("chain", "fp32", ref, 1e-5, 1e-5), ("fused", "fp32", ref, 1e-5, 1e-5)]))
    return Steps(p, steps_data)


def blended_cache_case(positions=6, layers=2, heads=2, head=4, read_elsewhere=False, steps=6):
    """A converted decoder's self-attention over caches passed in as fp16 inputs [1, layers·width, 1, positions]:
    one layer's keys (a slice that is one unbroken run) and values (a strided slice) blended with this step's column
    through the update mask (old·kept + column·fresh) and attended by one query row as turned keys and values. The
    steps give one-hot masks, where the blend is the cache with one column replaced, and masks that are not (a 2, no
    column, two columns), which blend as written. With `read_elsewhere` the key cache is also read by a reduction."""
    width = heads * head
    layer = 1
    p = Program()

    def z(*shape):
        return np.zeros(shape, np.float32)

    cache_shape = (1, layers * width, 1, positions)
    key_cache = p.input("key_cache", z(*cache_shape), "fp16")
    value_cache = p.input("value_cache", z(*cache_shape), "fp16")
    update = p.input("update_mask", np.zeros((1, positions), np.int32), "int32")
    padding = p.input("padding_mask", z(1, 1, 1, positions))
    q = p.input("q", z(1, heads, 1, head))
    k = p.input("k", z(1, width))
    v = p.input("v", z(1, width))
    fresh = p.op("reshape", z(1, 1, positions), "fp16", x=p.op("cast", z(1, positions), "fp16", x=update, dtype="fp16"),
                 shape=[1, 1, positions])
    kept = p.op("sub", z(1, 1, positions), "fp16", x=p.const(np.float32(1.0), "fp16"), y=fresh)
    stacked_keys = p.op("reshape", z(layers, width, positions), "fp16", x=key_cache, shape=[layers, width, positions])
    old_keys = p.op("slice_by_index", z(1, width, positions), "fp16", x=stacked_keys, begin=[layer, 0, 0],
                    end=[layer + 1, width, positions])
    interleaved = p.op("reshape", z(width, layers, positions), "fp16", x=value_cache, shape=[width, layers, positions])
    strided = p.op("slice_by_index", z(width, 1, positions), "fp16", x=interleaved, begin=[0, layer, 0],
                   end=[width, layer + 1, positions])
    old_values = p.op("reshape", z(1, width, positions), "fp16", x=strided, shape=[1, width, positions])

    def blended(old, new):
        column = p.op("reshape", z(1, width, 1), "fp16", x=p.op("cast", z(1, width), "fp16", x=new, dtype="fp16"),
                      shape=[1, width, 1])
        merged = p.op("add", z(1, width, positions), "fp16", x=p.op("mul", z(1, width, positions), "fp16", x=old, y=kept),
                      y=p.op("mul", z(1, width, positions), "fp16", x=column, y=fresh))
        return p.op("reshape", z(1, heads, head, positions), "fp16", x=merged, shape=[1, heads, head, positions])

    keys, values = blended(old_keys, k), blended(old_values, v)
    scores = p.op("matmul", z(1, heads, 1, positions), "fp32", x=q, y=keys, transpose_x=False, transpose_y=False)
    scaled = p.op("mul", z(1, heads, 1, positions), "fp32", x=scores, y=p.const(np.float32(1 / np.sqrt(head))))
    weights = p.op("softmax", z(1, heads, 1, positions), "fp32",
                   x=p.op("add", z(1, heads, 1, positions), "fp32", x=scaled, y=padding), axis=-1)
    p.output(p.op("matmul", z(1, heads, 1, head), "fp32", _name="attended", x=weights, y=values, transpose_x=False,
                  transpose_y=True))
    if read_elsewhere:
        p.output(p.op("reduce_max", z(1, 1, 1, 1), "fp32", _name="largest_key", x=key_cache, axes=[1, 3], keep_dims=True))

    def marks(t):
        mask = np.zeros(positions, np.int32)
        if t == 2:
            mask[1] = 2
        elif t == 4:
            mask[[1, 4]] = 1
        elif t != 3:
            mask[[3, 0, None, None, None, positions - 1][t]] = 1
        return mask.reshape(1, positions)

    steps_data = []
    for t in range(steps):
        caches = [randn(*cache_shape).astype(np.float16).astype(np.float32) for _ in range(2)]
        qt, kt, vt = randn(1, heads, 1, head), randn(1, width), randn(1, width)
        mask = marks(t)
        opened = positions if t == 5 else 4
        pt = np.where(np.arange(positions) < opened, 0.0, -1e4).astype(np.float32).reshape(1, 1, 1, positions)
        f = mask.astype(np.float32).reshape(1, 1, positions)
        old_k = caches[0].reshape(layers, width, positions)[layer:layer + 1]
        old_v = caches[1].reshape(width, layers, positions)[:, layer:layer + 1].reshape(1, width, positions)

        def blend(old, new):
            column = new.astype(np.float16).astype(np.float32).reshape(1, width, 1)
            return (old * (1 - f) + column * f).reshape(1, heads, head, positions)

        ref = attention_ref(qt, np.swapaxes(blend(old_k, kt), -1, -2), np.swapaxes(blend(old_v, vt), -1, -2), pt)
        outputs = [("attended", "fp32", ref, 1e-5, 1e-5)]
        if read_elsewhere:
            outputs.append(("largest_key", "fp32", caches[0].max(axis=(1, 3), keepdims=True), 0.0, 0.0))
        steps_data.append(([("key_cache", "fp16", caches[0]), ("value_cache", "fp16", caches[1]),
                            ("update_mask", "int32", mask), ("padding_mask", "fp32", pt), ("q", "fp32", qt),
                            ("k", "fp32", kt), ("v", "fp32", vt)], outputs))
    return Steps(p, steps_data)


def state_cases():
    return {"kv_cache": kv_cache_case(), "counter": counter_case(), "read_across_write": read_across_write_case(),
            "update_beside_reads": update_beside_reads_case()}


def reuse_case(frames=5, width=8):
    """Cross-attention as a decoder step writes it: keys and values projected from `memory`, which stays the same
    over several predictions while the query input `x` changes, until the memory changes too. The keys are also
    returned, and the gated values are written over in place by the product with `x`, their last reader. The
    memory's rows are returned reshaped: a view of the input itself, kept for reuse too."""
    p = Program()
    memory = p.input("memory", randn(frames, width))
    x = p.input("x", randn(1, width))
    wq, wk, wv = (p.const(randn(width, width, scale=0.4), "fp32", blob=True) for _ in range(3))
    bias = p.const(randn(width, scale=0.1), "fp32")

    def outputs(m, xt):
        q = xt.astype(np.float64) @ wq.value.T
        keys = m.astype(np.float64) @ wk.value.T
        gate = np.tanh(m.astype(np.float64) @ wv.value.T + bias.value)
        weights = softmax(q @ keys.T / math.sqrt(width), -1)
        return keys, weights @ gate, gate * xt, m.reshape(-1)

    keys_ref, attended_ref, gated_ref, rows_ref = outputs(memory.value, x.value)
    q = p.op("linear", x.value @ wq.value.T, "fp32", x=x, weight=wq)
    keys = p.op("linear", keys_ref, "fp32", _name="keys", x=memory, weight=wk)
    gate = p.op("tanh", np.tanh(memory.value @ wv.value.T + bias.value), "fp32",
                x=p.op("linear", memory.value @ wv.value.T + bias.value, "fp32", x=memory, weight=wv, bias=bias))
    scores = p.op("matmul", q.value @ keys.value.T, "fp32", x=q, y=keys, transpose_x=False, transpose_y=True)
    scaled = p.op("mul", scores.value / math.sqrt(width), "fp32", x=scores, y=1 / math.sqrt(width))
    weights = p.op("softmax", softmax(scaled.value, -1), "fp32", x=scaled, axis=-1)
    attended = p.op("matmul", attended_ref, "fp32", _name="attended", x=weights, y=gate)
    gated = p.op("mul", gated_ref, "fp32", _name="gated", x=gate, y=x)
    rows = p.op("reshape", rows_ref, "fp32", _name="memory_rows", x=memory, shape=[frames * width])
    for var in (keys, attended, gated, rows):
        p.output(var, atol=1e-5, rtol=1e-5)
    first, second = memory.value, randn(frames, width)
    queries = [x.value, randn(1, width), randn(1, width), randn(1, width)]
    steps_data = []
    for m, xt in ((first, queries[0]), (first, queries[1]), (second, queries[2]), (first, queries[3])):
        expected = outputs(m, xt)
        steps_data.append(([("memory", "fp32", m), ("x", "fp32", xt)],
                           [(name, "fp32", value.astype(np.float32), 1e-5, 1e-5)
                            for name, value in zip(("keys", "attended", "gated", "memory_rows"), expected)]))
    return Steps(p, steps_data)


def while_loop_case():
    """Halves x and adds one until the counter reaches n, then a cond picks by the sign of the sum."""
    p = Program()
    x = p.input("x", randn(4))
    n = p.input("n", np.array(5, np.int32), "int32")
    i0 = p.const(np.array(0, np.int32), "int32")
    expected = x.value.astype(np.float64)
    for _ in range(5):
        expected = expected * 0.5 + 1
    expected = expected.astype(np.float32)

    def condition(i, v):
        return [p.op("less", np.array(True), "bool", x=i, y=n)]

    def body(i, v):
        half = p.op("mul", v.value, "fp32", x=v, y=0.5)
        return [p.op("add", np.array(0, np.int32), "int32", x=i, y=1), p.op("add", v.value, "fp32", x=half, y=1.0)]

    ci, cv = Var("ci", np.array(0, np.int32), "int32"), Var("cv", x.value, "fp32")
    bi, bv = Var("bi", np.array(0, np.int32), "int32"), Var("bv", x.value, "fp32")
    count, final = p.control("while_loop", [("count", np.array(5, np.int32), "int32"), ("final", expected, "fp32")],
                             [p.block("loop_cond", [ci, cv], condition), p.block("loop_body", [bi, bv], body)],
                             loop_vars=(i0, x))
    p.output(count)
    p.output(final, atol=1e-6)
    positive = p.op("greater", np.array(True), "bool", x=p.op("reduce_sum", np.float32(0), "fp32", x=x), y=0.0)
    picked = expected * 2 if x.value.sum() > 0 else x.value - 1

    def when_true():
        return [p.op("mul", expected, "fp32", x=final, y=2.0)]

    def when_false():
        return [p.op("sub", x.value, "fp32", x=x, y=1.0)]

    (chosen,) = p.control("cond", [("chosen", picked, "fp32")], [p.block("picked_true", [], when_true),
                                                                p.block("picked_false", [], when_false)], pred=positive)
    p.output(chosen, atol=1e-6)
    return p


def control_cases():
    return {"while_loop": while_loop_case()}


# ------------------------------------------------------------ lists

def list_cases():
    """A while_loop body writes one row a step into a list that grows from empty; the list is then read, gathered,
    scattered past its end and measured. A list of fixed length reads zeros where nothing was written."""
    p = Program()
    x = p.input("x", randn(4, 3))
    n = p.input("n", np.array(4, np.int32), "int32")
    open_rows = "list<tensor<fp32, [?]>, ?>"
    rows = [x.value[i] * (i + 1) for i in range(4)]
    empty = p.op("make_list", ListOf(open_rows), "list", init_length=0, dynamic_length=True, elem_shape=("width",),
                 dtype="fp32")

    def condition(i, ls):
        return [p.op("less", np.array(True), "bool", x=i, y=n)]

    def body(i, ls):
        row = p.op("gather", x.value[0], "fp32", x=x, indices=i, axis=0)
        factor = p.op("add", np.float32(1), "fp32", x=p.op("cast", np.float32(0), "fp32", x=i, dtype="fp32"), y=1.0)
        written = p.op("list_write", ListOf(open_rows), "list", ls=ls, index=i, value=p.op("mul", x.value[0], "fp32", x=row, y=factor))
        return [p.op("add", np.array(0, np.int32), "int32", x=i, y=1), written]

    params = lambda prefix: [Var(f"{prefix}_i", np.array(0, np.int32), "int32"), Var(f"{prefix}_ls", ListOf(open_rows), "list")]
    _, filled = p.control("while_loop", [("count", np.array(4, np.int32), "int32"), ("filled", ListOf(open_rows), "list")],
                          [p.block("rows_cond", params("c"), condition), p.block("rows_body", params("b"), body)],
                          loop_vars=(p.const(np.array(0, np.int32), "int32"), empty))
    p.output(p.op("list_length", np.array(4, np.int32), "int32", ls=filled))
    p.output(p.op("list_read", rows[1], "fp32", ls=filled, index=1), atol=1e-6)
    p.output(p.op("list_gather", np.stack([rows[3], rows[0], rows[3]]), "fp32", ls=filled, indices=[3, 0, 3]), atol=1e-6)
    updates = p.input("updates", randn(2, 3))
    scattered = p.op("list_scatter", ListOf(open_rows), "list", ls=filled, indices=[5, 0], value=updates)
    p.output(p.op("list_length", np.array(6, np.int32), "int32", ls=scattered))
    p.output(p.op("list_gather", np.stack([updates.value[0], updates.value[1], rows[2]]), "fp32", ls=scattered,
                  indices=[5, 0, 2]), atol=0)
    # The scatter made a new list: the one it read is unchanged.
    p.output(p.op("list_read", rows[0], "fp32", ls=filled, index=0), atol=1e-6)

    pairs = "list<tensor<int32, [2]>, 3>"
    fixed = p.op("make_list", ListOf(pairs), "list", init_length=3, dynamic_length=False, elem_shape=(2,), dtype="int32")
    value = p.input("pair", np.array([7, -2], np.int32), "int32")
    written = p.op("list_write", ListOf(pairs), "list", ls=fixed, index=2, value=value)
    p.output(p.op("list_gather", np.array([[7, -2], [0, 0]], np.int32), "int32", ls=written, indices=[2, 0]))
    p.output(p.op("list_length", np.array(3, np.int32), "int32", ls=written))
    return {"lists": p}


# ------------------------------------------------------------ classify

class Classifier:
    """A classifier's program: its label and probability outputs are no arrays, so classify.json gives them."""

    def __init__(self):
        self.program = Program(opset="ios15")
        p = self.program
        logits = p.input("logits", randn(1, 5))
        probabilities = p.op("softmax", softmax(logits.value, -1), "fp32", x=logits, axis=-1)
        names = ["heron", "otter", "vole", "wren", "stoat"]
        labels = ", ".join(f'"{name}"' for name in names)
        p.lines.append(f'string label, dict<string, fp64> label_probs = classify(classes = list<string, 5>([{labels}]), '
                       f'probabilities = {probabilities.name})[name = string("label")];')
        numbers = [10, 20, 30, 40, 50]
        p.lines.append(f'int64 number, dict<int64, fp64> number_probs = classify(classes = '
                       f'tensor<int64, [5]>([{", ".join(map(str, numbers))}]), probabilities = {probabilities.name})'
                       f'[name = string("number")];')
        p.outputs = [(Var(name, None, "fp32"), 0, 0) for name in ("label", "label_probs", "number", "number_probs")]
        best = int(np.argmax(probabilities.value))
        values = [float(v) for v in probabilities.value.reshape(-1)]
        self.expected = {"label": names[best], "number": numbers[best],
                         "label_probs": dict(zip(names, values)), "number_probs": dict(zip(map(str, numbers), values))}

    def write(self, folder):
        # The inputs as any case writes them; the outputs have no array files, so the program is written again.
        names, self.program.outputs = self.program.outputs, []
        self.program.write(folder)
        self.program.outputs = names
        with open(os.path.join(folder, "model.mil"), "w") as f:
            f.write(self.program.text())
        with open(os.path.join(folder, "classify.json"), "w") as f:
            json.dump(self.expected, f, indent=1)


# ------------------------------------------------------------ sampling images

def span_points(mode, span, count):
    """resize_bilinear's grid over a span from one pixel centre to another (read backwards when negative)."""
    if span < 0:
        return -span_points(mode, -span, count)
    return grid_points(mode, span + 1, count)


def sample_inside(plane, rows, cols, pad):
    """Bilinear at every (row, column); a point outside the image takes pad."""
    h, w = plane.shape
    out = np.empty((len(rows), len(cols)))
    for i, r in enumerate(rows):
        for j, c in enumerate(cols):
            if r < 0 or r > h - 1 or c < 0 or c > w - 1:
                out[i, j] = pad
                continue
            r0, c0 = int(np.floor(r)), int(np.floor(c))
            r1, c1 = min(r0 + 1, h - 1), min(c0 + 1, w - 1)
            fr, fc = r - r0, c - c0
            top = plane[r0, c0] * (1 - fc) + plane[r0, c1] * fc
            bottom = plane[r1, c0] * (1 - fc) + plane[r1, c1] * fc
            out[i, j] = top * (1 - fr) + bottom * fr
    return out


def crop_resize_ref(x, roi, th, tw, sampling, box_mode="CORNERS_HEIGHT_FIRST", normalized=False, scale=1.0, pad=0.0):
    batch, channels, h, w = x.shape
    v = x.astype(np.float64)
    out = []
    for box in roi.reshape(roi.shape[0], -1).astype(np.float64):
        a, b, c, d = box[-4:]
        r0, r1, c0, c1 = {
            "CORNERS_HEIGHT_FIRST": (a, c, b, d), "CORNERS_WIDTH_FIRST": (b, d, a, c),
            "CENTER_SIZE_HEIGHT_FIRST": (a - c / 2, a + c / 2, b - d / 2, b + d / 2),
            "CENTER_SIZE_WIDTH_FIRST": (b - d / 2, b + d / 2, a - c / 2, a + c / 2)}[box_mode]
        rs, cs = scale * ((h - 1) if normalized else 1.0), scale * ((w - 1) if normalized else 1.0)
        r0, r1, c0, c1 = r0 * rs, r1 * rs, c0 * cs, c1 * cs
        rows, cols = r0 + span_points(sampling, r1 - r0, th), c0 + span_points(sampling, c1 - c0, tw)
        images = [int(box[0])] if len(box) == 5 else range(batch)
        out.append([[sample_inside(v[n, ch], rows, cols, pad) for ch in range(channels)] for n in images])
    return np.array(out, np.float32)


def to_pixels(value, size, mode, align):
    if mode == "normalized_minus_one_to_one":
        return (value + 1) / 2 * (size - 1) if align else ((value + 1) * size - 1) / 2
    if mode == "normalized_zero_to_one":
        return value * (size - 1) if align else value * size - 0.5
    return value


def reflect_ref(value, size, align):
    low, span = (0.0, size - 1) if align else (-0.5, float(size))
    distance = abs(value - low)
    flips, within = math.fmod(np.floor(distance / span), 2), math.fmod(distance, span)
    return span - within + low if flips == 1 else within + low


def sample_point(plane, x, y, bilinear, padding, pad_value, mode, align):
    """grid_sample-style: neighbours beyond the image read pad_value (constant) or the point is moved inside."""
    h, w = plane.shape
    col, row = to_pixels(x, w, mode, align), to_pixels(y, h, mode, align)
    if padding == "border":
        col, row = np.clip(col, 0, w - 1), np.clip(row, 0, h - 1)
    elif padding == "reflection":
        col, row = np.clip(reflect_ref(col, w, align), 0, w - 1), np.clip(reflect_ref(row, h, align), 0, h - 1)
    if np.isnan(col) or np.isnan(row):
        return np.nan
    outside = pad_value if padding == "constant" else 0.0

    def pixel(r, c):
        return plane[r, c] if 0 <= r < h and 0 <= c < w else outside

    if not bilinear:
        return pixel(int(np.rint(row)), int(np.rint(col)))
    r0, c0 = int(np.floor(row)), int(np.floor(col))
    fr, fc = row - r0, col - c0
    top = pixel(r0, c0) * (1 - fc) + pixel(r0, c0 + 1) * fc
    bottom = pixel(r0 + 1, c0) * (1 - fc) + pixel(r0 + 1, c0 + 1) * fc
    return top * (1 - fr) + bottom * fr


def resample_ref(x, coordinates, *settings):
    batch, channels = x.shape[:2]
    out = np.empty((batch, channels) + coordinates.shape[1:3])
    v, where = x.astype(np.float64), coordinates.astype(np.float64)
    for n in range(batch):
        for ch in range(channels):
            for i, j in np.ndindex(*coordinates.shape[1:3]):
                out[n, ch, i, j] = sample_point(v[n, ch], where[n, i, j, 0], where[n, i, j, 1], *settings)
    return out.astype(np.float32)


def affine_grid(matrix, batch, h, w, align):
    def positions(size):
        if align:
            return np.zeros(1) if size == 1 else -1 + 2 * np.arange(size) / (size - 1)
        return (2 * np.arange(size) + 1) / size - 1
    ys, xs = np.meshgrid(positions(h), positions(w), indexing="ij")
    grids = []
    for n in range(batch):
        a = matrix[0 if len(matrix) == 1 else n].astype(np.float64)
        grids.append(np.stack([a[0] * xs + a[1] * ys + a[2], a[3] * xs + a[4] * ys + a[5]], axis=-1))
    return np.array(grids)


def resize_axis_ref(v, axis, size, linear, mode):
    n = v.shape[axis]
    points = grid_points(mode, n, size)
    if not linear:
        index = np.floor(points if mode == "DEFAULT" else points + 0.5).astype(int)
        return np.take(v, np.clip(index, 0, n - 1), axis=axis)
    first = np.clip(np.floor(points).astype(int), 0, n - 1)
    second = np.minimum(first + 1, n - 1)
    shape = [1] * v.ndim
    shape[axis] = size
    fraction = (points - first).reshape(shape)
    return np.take(v, first, axis=axis) * (1 - fraction) + np.take(v, second, axis=axis) * fraction


def resize_ref(x, shape, dims, linear, mode):
    v = x.astype(np.float64)
    for k in range(1, dims + 1):
        size = shape[-k] if shape[-k] != 0 else x.shape[-k]
        v = resize_axis_ref(v, x.ndim - k, size, linear, mode)
    return v.astype(np.float32)


def sampling_cases():
    p = Program(opset="ios17")
    x = p.input("x", randn(2, 3, 6, 7))
    v = x.value
    # Boxes inside the image, one read upside down, each over the whole batch.
    roi = p.input("roi", f32([[0.5, 1.0, 4.5, 5.0], [4.0, 0.25, 1.5, 6.0]]).reshape(2, 1, 4, 1, 1))
    p.output(p.op("crop_resize", crop_resize_ref(v, roi.value, 4, 5, "STRICT_ALIGN_CORNERS"), "fp32", x=x, roi=roi,
                  target_height=4, target_width=5, sampling_mode="STRICT_ALIGN_CORNERS"), atol=1e-5)
    # Normalized boxes naming their image, one reaching beyond the image, which reads pad_value there.
    indexed = p.input("indexed", f32([[1, 0.1, -0.2, 0.9, 0.7], [0, 0.0, 0.25, 1.0, 0.75], [1, 0.3, 0.3, 1.4, 1.2]]).reshape(3, 1, 5, 1, 1))
    p.output(p.op("crop_resize", crop_resize_ref(v, indexed.value, 3, 4, "DEFAULT", "CORNERS_WIDTH_FIRST", True, pad=0.5), "fp32",
                  x=x, roi=indexed, target_height=3, target_width=4, normalized_coordinates=True,
                  box_coordinate_mode="CORNERS_WIDTH_FIRST", sampling_mode="DEFAULT", pad_value=0.5), atol=1e-5)
    centred = p.input("centred", f32([[5.0, 6.0, 4.0, 6.0], [4.0, 8.0, 2.0, 3.0]]).reshape(2, 1, 4, 1, 1))
    for box_mode, sampling, th, tw in (("CENTER_SIZE_HEIGHT_FIRST", "UNALIGN_CORNERS", 3, 2),
                                       ("CENTER_SIZE_WIDTH_FIRST", "OFFSET_CORNERS", 2, 3),
                                       ("CENTER_SIZE_HEIGHT_FIRST", "ALIGN_CORNERS", 1, 3)):
        ref = crop_resize_ref(v, centred.value, th, tw, sampling, box_mode, scale=0.5)
        p.output(p.op("crop_resize", ref, "fp32", x=x, roi=centred, target_height=th, target_width=tw, spatial_scale=0.5,
                      box_coordinate_mode=box_mode, sampling_mode=sampling), atol=1e-5)

    # Points within the image and beyond it, in every coordinate and padding mode.
    for coordinates_mode, low, high in (("unnormalized", -1.5, 7.5), ("normalized_minus_one_to_one", -1.3, 1.3),
                                        ("normalized_zero_to_one", -0.4, 1.4)):
        coordinates = p.input(p.fresh("coordinates"), RNG.uniform(low, high, size=(2, 4, 3, 2)).astype(np.float32))
        for sampling, padding, align in (("bilinear", "constant", False), ("bilinear", "border", True),
                                         ("nearest", "reflection", False), ("bilinear", "reflection", True)):
            ref = resample_ref(v, coordinates.value, sampling == "bilinear", padding, 0.25, coordinates_mode, align)
            p.output(p.op("resample", ref, "fp32", x=x, coordinates=coordinates, sampling_mode=sampling, padding_mode=padding,
                          padding_value=0.25, coordinates_mode=coordinates_mode, align_corners=align), atol=1e-5)
    # Points far beyond the image, and not a number.
    far = p.input("far", f32([[1e30, 2], [-1e30, 3], [np.nan, 1], [2.5, 1e20]] * 2).reshape(2, 2, 2, 2))
    for sampling, padding in (("bilinear", "constant"), ("nearest", "border"), ("bilinear", "reflection")):
        ref = resample_ref(v, far.value, sampling == "bilinear", padding, 0.25, "unnormalized", False)
        p.output(p.op("resample", ref, "fp32", x=x, coordinates=far, sampling_mode=sampling, padding_mode=padding,
                      padding_value=0.25, coordinates_mode="unnormalized", align_corners=False), atol=1e-5)

    # A rotation with a shift and scale per image, and one shared matrix.
    turn = np.array([[0.8, -0.6, 0.1, 0.6, 0.8, -0.2], [1.3, 0.0, 0.0, 0.2, 0.7, 0.3]], np.float32)
    matrix = p.input("matrix", turn)
    for align, h, w, m in ((False, 4, 5, matrix), (True, 3, 1, p.input("shared", turn[1:]))):
        grid = affine_grid(m.value, 2, h, w, align)
        ref = resample_ref(v, grid, True, "constant", 0.0, "normalized_minus_one_to_one", align)
        p.output(p.op("affine", ref, "fp32", x=x, transform_matrix=m, output_height=h, output_width=w, sampling_mode="bilinear",
                      padding_mode="constant", padding_value=0.0, coordinates_mode="normalized_minus_one_to_one",
                      align_corners=align), atol=1e-5)

    for shape, dims, interpolation, sampling in (([9, 4], 2, "LINEAR", "DEFAULT"), ([0, 0, 3], 3, "NEAREST_NEIGHBOR", "UNALIGN_CORNERS"),
                                                 ([11], 1, "LINEAR", "STRICT_ALIGN_CORNERS"), ([4, 10], 2, "NEAREST_NEIGHBOR", "DEFAULT"),
                                                 ([1, 7], 2, "LINEAR", "ALIGN_CORNERS"), ([2, 0, 5], 2, "LINEAR", "UNALIGN_CORNERS")):
        target = p.input(p.fresh("shape"), np.array(shape, np.int32), "int32")
        ref = resize_ref(v, shape, dims, interpolation == "LINEAR", sampling)
        p.output(p.op("resize", ref, "fp32", x=x, shape=target, resized_dims=p.const(np.array(dims, np.uint32), "uint32"),
                      interpolation_mode=interpolation, sampling_mode=sampling), atol=1e-5)

    # upsample_bilinear of iOS 16 on: pixel corners scale when neither corners align nor centres are halved.
    rows, cols = np.minimum(np.arange(9) / 1.5, 5), np.minimum(np.arange(14) / 2.0, 6)
    p.output(p.op("upsample_bilinear", bilinear_ref(v, rows, cols), "fp32", x=x, scale_factor_height=1.5, scale_factor_width=2.0,
                  align_corners=False, half_pixel_centers=False), atol=1e-5)
    return {"sampling": p}


GROUPS = {
    "binary": binary_cases,
    "unary": unary_cases,
    "cast": cast_cases,
    "layout": layout_cases,
    "slice": slice_cases,
    "transform": transform_cases,
    "norm": norm_cases,
    "linear": linear_cases,
    "conv": conv_cases,
    "weights": weight_cases,
    "reduce": reduce_cases,
    "pool": pool_cases,
    "resize": resize_cases,
    "gather": gather_cases,
    "sequence": sequence_cases,
    "lstm": lstm_cases,
    "attention": attention_cases,
    "constexpr": constexpr_cases,
    "state": state_cases,
    "half_state": lambda: {"attended_cache": attended_cache_case(), "kv_cache": kv_cache_case()},
    "half_input": lambda: {"blended_cache": blended_cache_case(), "long_blended_cache": blended_cache_case(positions=300),
                           "blended_cache_read_elsewhere": blended_cache_case(read_elsewhere=True)},
    "control": control_cases,
    "lists": list_cases,
    "classify": lambda: {"classifier": Classifier()},
    "sampling": sampling_cases,
    "reuse": lambda: {"cross_attention": reuse_case()},
    "encoder": lambda: {"encoder": encoder_program()},
    # The same layers and widths over a fifth of the frames: the tests run it
    # under the sanitizers, the benchmark runs the full length.
    "short_encoder": lambda: {"encoder": encoder_program(frames=300)},
}


def main():
    if len(sys.argv) != 3 or sys.argv[2] not in GROUPS:
        sys.exit(f"usage: {sys.argv[0]} OUTPUT_FOLDER {{{','.join(GROUPS)}}}")
    folder, group = sys.argv[1], sys.argv[2]
    cases = GROUPS[group]()
    for name, program in cases.items():
        program.write(os.path.join(folder, name))
    with open(os.path.join(folder, "cases.json"), "w") as f:
        json.dump(sorted(cases), f)


if __name__ == "__main__":
    main()
