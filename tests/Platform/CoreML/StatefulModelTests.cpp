// Stateful programs against numpy: a key cache filled by slice_update one
// position per prediction, and a running sum through coreml_update_state.
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Platform/CoreML/CoreMLError.hpp"
#include "Platform/CoreML/MLModel.hpp"
#include "tests/Platform/CoreML/MILCases.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace {

using namespace platform::coreml;
using testing::HasSubstr;

class StatefulModelTest : public testing::Test {
protected:
    void SetUp() override {
        for (const auto& caseFolder : coremltests::generateCases(folder.path(), "state")) {
            cases[caseFolder.filename().string()] = caseFolder;
        }
        ASSERT_EQ(cases.size(), 4u);
    }

    // Runs every step_N.json of the case on one state, checking each prediction.
    static void runSteps(const std::filesystem::path& caseFolder, const MLModel& model, MLState& state) {
        for (int step = 0; std::filesystem::exists(caseFolder / ("step_" + std::to_string(step) + ".json")); ++step) {
            SCOPED_TRACE("prediction " + std::to_string(step));
            const std::string description = "step_" + std::to_string(step) + ".json";
            coremltests::checkOutputs(caseFolder, model.prediction(coremltests::caseInputs(caseFolder, description), state),
                                      description);
        }
    }

    testsupport::TempDir folder;
    std::map<std::string, std::filesystem::path> cases;
};

TEST_F(StatefulModelTest, FillsAKeyCacheOnePositionPerPrediction) {
    const MLModel model(cases.at("kv_cache"));
    EXPECT_TRUE(model.modelDescription().stateDescriptionsByName.contains("cache"));
    EXPECT_FALSE(model.modelDescription().inputDescriptionsByName.contains("cache"));
    MLState state = model.newState();
    EXPECT_EQ(state.names(), std::vector<std::string>{"cache"});
    runSteps(cases.at("kv_cache"), model, state);
}

TEST_F(StatefulModelTest, AValueReadBeforeAWriteKeepsWhatWasRead) {
    const MLModel model(cases.at("read_across_write"));
    MLState state = model.newState();
    runSteps(cases.at("read_across_write"), model, state);
}

TEST_F(StatefulModelTest, ACacheUpdateLeavesOtherReadsOfTheStateAsTheyWere) {
    const MLModel model(cases.at("update_beside_reads"));
    MLState state = model.newState();
    runSteps(cases.at("update_beside_reads"), model, state);
}

TEST_F(StatefulModelTest, KeepsEachStateApart) {
    const MLModel model(cases.at("counter"));
    MLState first = model.newState();
    MLState second = model.newState();
    runSteps(cases.at("counter"), model, first);
    std::vector<double> firstTotals;
    first.withMultiArray("total", [&](MLMultiArray& total) {
        for (std::int64_t i = 0; i < 3; ++i) firstTotals.push_back(total.value(i));
    });
    // A fresh state starts from zeros again, untouched by the first one's predictions.
    runSteps(cases.at("counter"), model, second);
    // And the second one's predictions leave the first as it was.
    first.withMultiArray("total", [&](MLMultiArray& total) {
        EXPECT_EQ(total.shape(), (std::vector<std::int64_t>{3}));
        for (std::int64_t i = 0; i < 3; ++i) EXPECT_EQ(total.value(i), firstTotals[static_cast<size_t>(i)]);
    });
}

TEST_F(StatefulModelTest, StartsFromWhatTheCallerWritesIntoTheState) {
    const MLModel model(cases.at("counter"));
    MLState state = model.newState();
    state.withMultiArray("total", [](MLMultiArray& total) {
        for (std::int64_t i = 0; i < 3; ++i) total.setValue(i, 10.0 * static_cast<double>(i));
    });
    MLMultiArray x({3}, MLMultiArrayDataType::float32, 1.0);
    const auto output = model.prediction(MLDictionaryFeatureProvider({{"x", x}}), state);
    const auto after = output.featureValue("after")->multiArrayValue();
    EXPECT_EQ(after->value(0), 1.0);
    EXPECT_EQ(after->value(2), 21.0);
    state.withMultiArray("total", [](MLMultiArray& total) { EXPECT_EQ(total.value(1), 11.0); });
}

TEST_F(StatefulModelTest, RefusesAPredictionWithoutItsStateAndUnknownStateNames) {
    const MLModel model(cases.at("counter"));
    MLMultiArray x({3}, MLMultiArrayDataType::float32, 1.0);
    try {
        model.prediction(MLDictionaryFeatureProvider({{"x", x}}));
        ADD_FAILURE() << "the prediction ran without its state";
    } catch (const CoreMLError& error) {
        EXPECT_EQ(error.kind(), CoreMLError::Kind::invalidInput);
        EXPECT_THAT(error.what(), HasSubstr("newState()"));
    }
    MLState state = model.newState();
    EXPECT_THROW(state.withMultiArray("cache", [](MLMultiArray&) {}), CoreMLError);
}

}  // namespace
