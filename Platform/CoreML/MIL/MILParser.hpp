#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "Platform/CoreML/MIL/ParsedProgram.hpp"

namespace platform::coreml {

// Reads the text form of an ML Program. `isKnownOperation` is asked about
// every operation as it is met, so a program using one the executor lacks
// fails with that operation's name even when its syntax is unusual.
// Errors are CoreMLError values naming `modelName` and the line.
ParsedProgram parseMILProgram(std::string_view text, const std::string& modelName,
                              const std::function<bool(std::string_view)>& isKnownOperation);

}  // namespace platform::coreml
