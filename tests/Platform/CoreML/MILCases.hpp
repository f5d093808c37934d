#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "Platform/CoreML/MLModel.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"

namespace coremltests {

// Runs mil_cases.py for one group into `folder`; returns the case folders.
std::vector<std::filesystem::path> generateCases(const std::filesystem::path& folder, const std::string& group);

// The inputs a case's case.json (or another description in its folder) names, as multi-arrays.
platform::coreml::MLDictionaryFeatureProvider caseInputs(const std::filesystem::path& caseFolder,
                                                         const std::string& description = "case.json");

// Loads the case's model, runs it on its inputs and checks every output
// against the numpy reference within the case's tolerances.
void checkCase(const std::filesystem::path& caseFolder);
void checkOutputs(const std::filesystem::path& caseFolder, const platform::coreml::MLFeatureProvider& outputs,
                  const std::string& description = "case.json");

}  // namespace coremltests
