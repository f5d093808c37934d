#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/CoreML/Ops/OpArguments.hpp"

namespace platform::coreml {

// Computes an operation's outputs from its arguments.
using OpKernel = std::vector<Tensor> (*)(const OpArguments& arguments);

// Every operation the executor knows, by its program name. Each family of
// operations registers itself from its own file.
class OpRegistry {
public:
    static const OpRegistry& shared();

    void add(const std::string& name, OpKernel kernel);
    // Nothing when the operation is unknown.
    OpKernel find(std::string_view name) const;
    std::vector<std::string> names() const;

private:
    OpRegistry();
    std::map<std::string, OpKernel, std::less<>> kernels_;
};

}  // namespace platform::coreml
