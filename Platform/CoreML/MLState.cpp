#include "Platform/CoreML/MLState.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "Platform/CoreML/ArrayConversion.hpp"
#include "Platform/CoreML/CoreMLError.hpp"

namespace platform::coreml {

void MLState::withMultiArray(const std::string& name, const std::function<void(MLMultiArray&)>& body) {
    const auto found = buffers_.find(name);
    if (found == buffers_.end()) {
        throw CoreMLError(CoreMLError::Kind::invalidInput,
                          fmt::format("The model keeps no state named '{}'; its states are: {}.", name,
                                      fmt::join(names(), ", ")));
    }
    Tensor& buffer = found->second;
    MLMultiArray array(buffer.shape, arrayTypeFor(buffer.type));
    copyTensorToArray(buffer, array);
    body(array);
    buffer = tensorFromArray(array, buffer.type);
}

std::vector<std::string> MLState::names() const {
    std::vector<std::string> result;
    for (const auto& entry : buffers_) result.push_back(entry.first);
    return result;
}

}  // namespace platform::coreml
