#pragma once

#include <string>

#include "Platform/Errors/Error.hpp"

namespace platform::coreml {

// Everything that can go wrong loading or running a model. The text names the
// model folder so a user can tell which download to replace.
class CoreMLError : public Error {
public:
    enum class Kind {
        modelNotFound,         // the folder does not exist
        notMLProgram,          // a folder without model.mil (an older network model)
        invalidProgram,        // model.mil does not parse or refers to unknown names
        invalidWeights,        // weight.bin is truncated, corrupt or does not match the program
        unsupportedOperation,  // the program uses an operation this executor lacks
        invalidInput,          // a prediction input is missing or has the wrong shape or type
        predictionFailed,      // an operation failed while running
        invalidArray,          // a multi-array was made or addressed wrongly
    };

    CoreMLError(Kind kind, const std::string& message) : Error(message), kind_(kind) {}

    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

}  // namespace platform::coreml
