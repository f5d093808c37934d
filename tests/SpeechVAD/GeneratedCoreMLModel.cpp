#include "tests/SpeechVAD/GeneratedCoreMLModel.hpp"

#include <cstdlib>

#include <gtest/gtest.h>

namespace speechvad::testing {

GeneratedCoreMLModel::GeneratedCoreMLModel(const std::string& kind, const std::string& outputName) {
    const std::string command = "/usr/bin/python3 '" + std::string(QUILLARY_SOURCE_DIR) +
                                "/tests/SpeechVAD/coreml_models.py' " + kind + " '" + folder.path().string() + "' " +
                                outputName;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

}  // namespace speechvad::testing
