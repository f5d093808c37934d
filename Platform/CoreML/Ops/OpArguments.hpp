#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "Platform/CoreML/MIL/Tensor.hpp"

namespace platform::coreml {

// Where an operation's argument comes from: a value computed while the
// program runs (its slot), or a constant resolved at load.
struct Binding {
    int slot = -1;
    TensorPtr constant;
};

struct BoundArgument {
    std::vector<Binding> values;
    bool isTuple = false;
};

using BoundArguments = std::map<std::string, BoundArgument>;

// Thrown by an operation whose arguments do not make sense; the executor adds
// which operation of which model it was.
class OpError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The arguments of one operation as its kernel reads them.
class OpArguments {
public:
    // `reusable` lists the slots that nothing after this operation reads.
    OpArguments(const BoundArguments& arguments, const std::vector<TensorPtr>& slots,
                const std::vector<int>* reusable = nullptr)
        : arguments_(arguments), slots_(slots), reusable_(reusable) {}

    bool has(const std::string& name) const;
    const Tensor& tensor(const std::string& name) const;
    const Tensor* optionalTensor(const std::string& name) const;
    // The members of a tuple argument such as concat's `values`.
    std::vector<const Tensor*> tensors(const std::string& name) const;
    // A list argument (make_list's result), which tensor() refuses: the value
    // holding it, whose `list` is set.
    bool isList(const std::string& name) const;
    const Tensor& listTensor(const std::string& name) const;

    std::int64_t integer(const std::string& name) const;
    std::int64_t integer(const std::string& name, std::int64_t fallback) const;
    std::vector<std::int64_t> integers(const std::string& name) const;
    std::vector<std::int64_t> integers(const std::string& name, std::vector<std::int64_t> fallback) const;
    float number(const std::string& name, float fallback) const;
    bool flag(const std::string& name, bool fallback) const;
    std::string text(const std::string& name, const std::string& fallback) const;

    // Where to write a floating-point result of `type` and `shape`: the
    // argument `name` itself when nothing later reads it and it has that
    // shape (the kernel then works in place), else `fresh`, allocated here.
    // Its values are unset where they are not the argument's: the kernel
    // writes every one.
    Tensor& floatOutput(Tensor& fresh, const std::string& name, ElementType type, const Shape& shape) const;
    // The argument `name` itself, moved out, when nothing later reads it (an
    // operation that only changes the shape then copies nothing); else a copy.
    Tensor movableTensor(const std::string& name) const;

private:
    const Tensor& resolve(const Binding& binding) const;

    const BoundArguments& arguments_;
    const std::vector<TensorPtr>& slots_;
    const std::vector<int>* reusable_;
};

// The result of an operation with one output. (A braced list would copy
// the tensor: initializer lists hold their elements as constants.)
inline std::vector<Tensor> single(Tensor tensor) {
    std::vector<Tensor> results;
    results.push_back(std::move(tensor));
    return results;
}

// Resolves a possibly negative axis against a rank, or fails naming it.
int normalizeAxis(std::int64_t axis, int rank);

}  // namespace platform::coreml
