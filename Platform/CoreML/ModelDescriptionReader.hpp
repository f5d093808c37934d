#pragma once

#include <filesystem>

#include "Platform/CoreML/MIL/Program.hpp"
#include "Platform/CoreML/MLModelDescription.hpp"

namespace platform::coreml {

// The model's input and output descriptions: from metadata.json when the
// folder has a readable one, else from the program's signature.
MLModelDescription readModelDescription(const std::filesystem::path& modelFolder, const Program& program);

}  // namespace platform::coreml
