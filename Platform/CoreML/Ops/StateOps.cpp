#include "Platform/CoreML/Ops/StateOps.hpp"

#include "Platform/CoreML/Ops/OpRegistry.hpp"

namespace platform::coreml {

namespace {

// A copy: a later write to the state must not change what was read.
std::vector<Tensor> readState(const OpArguments& arguments) { return single(arguments.tensor("input")); }

std::vector<Tensor> writeState(const OpArguments& arguments) { return single(arguments.tensor("data")); }

// Writes value to the state and gives it back as the state now reads.
std::vector<Tensor> updateState(const OpArguments& arguments) { return single(arguments.tensor("value")); }

}  // namespace

void registerStateOps(OpRegistry& registry) {
    registry.add("read_state", readState);
    registry.add("write_state", writeState);
    registry.add("coreml_update_state", updateState);
}

}  // namespace platform::coreml
