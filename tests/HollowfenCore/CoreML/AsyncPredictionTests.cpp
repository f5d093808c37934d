#include <filesystem>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "HollowfenCore/CoreML/AsyncPrediction.hpp"
#include "Platform/CoreML/CoreMLError.hpp"
#include "tests/Platform/CoreML/MILCases.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace hollowfen {
namespace {

namespace fs = std::filesystem;
using platform::coreml::CoreMLError;
using platform::coreml::MLDictionaryFeatureProvider;
using platform::coreml::MLModel;
using platform::coreml::MLMultiArray;
using platform::coreml::MLMultiArrayDataType;
using platform::coreml::MLState;

// A key cache that each prediction fills one position further, made by the
// Core ML tests' generator with its numpy reference for every step.
class StatefulPrediction : public ::testing::Test {
protected:
    void SetUp() override {
        for (const auto& caseFolder : coremltests::generateCases(folder.path(), "state")) {
            cases[caseFolder.filename().string()] = caseFolder;
        }
        ASSERT_TRUE(cases.contains("kv_cache"));
    }

    void runSteps(const MLModel& model, MLState& state) const {
        const fs::path& caseFolder = cases.at("kv_cache");
        for (int step = 0; fs::exists(caseFolder / ("step_" + std::to_string(step) + ".json")); ++step) {
            SCOPED_TRACE("prediction " + std::to_string(step));
            const std::string description = "step_" + std::to_string(step) + ".json";
            coremltests::checkOutputs(
                caseFolder, asyncPrediction(model, coremltests::caseInputs(caseFolder, description), state), description);
        }
    }

    testsupport::TempDir folder;
    std::map<std::string, fs::path> cases;
};

TEST_F(StatefulPrediction, EachPredictionSeesWhatTheLastOneWroteIntoItsState) {
    const MLModel model(cases.at("kv_cache"));
    MLState state = model.newState();
    runSteps(model, state);
    // A fresh state starts from an empty cache again.
    MLState fresh = model.newState();
    runSteps(model, fresh);
}

TEST_F(StatefulPrediction, TheModelsFailurePassesThrough) {
    const MLModel model(cases.at("kv_cache"));
    MLState state = model.newState();
    MLDictionaryFeatureProvider onlyKeys({{"k", MLMultiArray({1, 2, 1, 4}, MLMultiArrayDataType::float32, 0.0)}});
    EXPECT_THROW(asyncPrediction(model, onlyKeys, state), CoreMLError);
}

}  // namespace
}  // namespace hollowfen
