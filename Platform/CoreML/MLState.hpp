#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Platform/CoreML/MIL/Tensor.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"

namespace platform::coreml {

// The buffers of a stateful model (a decoder's key and value caches, say),
// kept between predictions: each prediction made with the state reads them
// and leaves them as the program wrote them. Made by MLModel::newState,
// zero-filled. One state serves one prediction at a time.
class MLState {
public:
    // Hands `body` the named buffer as a multi-array; what it writes there is
    // kept. Throws CoreMLError when the model has no state of that name.
    void withMultiArray(const std::string& name, const std::function<void(MLMultiArray&)>& body);

    std::vector<std::string> names() const;

private:
    friend class MLModel;

    std::map<std::string, Tensor> buffers_;
};

}  // namespace platform::coreml
