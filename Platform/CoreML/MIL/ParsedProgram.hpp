#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Platform/CoreML/MIL/ElementType.hpp"
#include "Platform/CoreML/MIL/Tensor.hpp"

namespace platform::coreml {

// A declared type: a scalar, or a tensor whose dimensions are -1 where the
// program leaves them symbolic or unknown. A list is described by its
// elements' type; a dictionary (classify's output) by its keys' type.
struct ValueType {
    ElementType element = ElementType::fp32;
    bool isTensor = false;
    bool isState = false;
    bool isList = false;
    bool isDictionary = false;
    Shape shape;
};

std::string valueTypeText(const ValueType& type);

struct NamedValueType {
    std::string name;
    ValueType type;
};

// A constant written in the program: inline, or a reference into a weight file.
struct Literal {
    ValueType type;
    std::optional<Tensor> inlineValue;
    std::string blobPath;
    std::uint64_t blobOffset = 0;
};

// One value handed to an operation: the name of an earlier value, or a literal.
struct ArgumentValue {
    std::string reference;
    std::optional<Literal> literal;
};

struct Argument {
    std::vector<ArgumentValue> values;
    bool isTuple = false;
};

struct ParsedFunction;

struct ParsedOperation {
    std::string type;
    std::string name;  // the [name = ...] attribute, or the first output's name
    std::vector<NamedValueType> outputs;
    std::map<std::string, Argument> arguments;  // inputs and value attributes together
    std::vector<ParsedFunction> blocks;         // cond's branches, while_loop's condition and body
    int line = 0;
};

struct ParsedFunction {
    std::string name;
    std::string opset;
    std::vector<NamedValueType> inputs;
    std::vector<ParsedOperation> operations;
    std::vector<std::string> outputs;
};

struct ParsedProgram {
    std::string version;
    std::map<std::string, ParsedFunction> functions;
};

}  // namespace platform::coreml
