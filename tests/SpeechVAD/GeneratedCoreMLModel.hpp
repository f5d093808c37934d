#pragma once

#include <string>

#include "tests/TestSupport/TempDir.hpp"

namespace speechvad::testing {

// A compiled model of tests/SpeechVAD/coreml_models.py in a temporary
// folder, as the hub would leave it; `kind` names the model.
struct GeneratedCoreMLModel {
    testsupport::TempDir folder;
    explicit GeneratedCoreMLModel(const std::string& kind, const std::string& outputName = "");
};

}  // namespace speechvad::testing
