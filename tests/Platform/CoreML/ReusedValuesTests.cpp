// Values a program computes from one input alone are reused by the next
// prediction given that input again: against numpy over a memory that stays,
// changes and comes back, and the reuse itself seen in the results' storage.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "Platform/CoreML/ArrayConversion.hpp"
#include "Platform/CoreML/ConvertedInputs.hpp"
#include "Platform/CoreML/MIL/MILParser.hpp"
#include "Platform/CoreML/MIL/Program.hpp"
#include "Platform/CoreML/MIL/ReusedValues.hpp"
#include "Platform/CoreML/MLModel.hpp"
#include "tests/Platform/CoreML/MILCases.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace {

using namespace platform::coreml;

class ReusedValuesTest : public testing::Test {
protected:
    void SetUp() override {
        const auto cases = coremltests::generateCases(folder.path(), "reuse");
        ASSERT_EQ(cases.size(), 1u);
        caseFolder = cases.front();
    }

    static std::string step(int index) { return "step_" + std::to_string(index) + ".json"; }

    // The program itself, whose results are the values it computed or reused.
    std::unique_ptr<Program> program() const {
        const std::string text = testsupport::readFile(caseFolder / "model.mil");
        const ParsedProgram parsed = parseMILProgram(text, "cross_attention", [](std::string_view) { return true; });
        return std::make_unique<Program>(parsed.functions.at("main"), caseFolder, "cross_attention");
    }

    std::map<std::string, TensorPtr> run(const Program& program, int index) const {
        const MLDictionaryFeatureProvider inputs = coremltests::caseInputs(caseFolder, step(index));
        std::map<std::string, TensorPtr> tensors;
        for (const char* name : {"memory", "x"}) {
            tensors[name] = std::make_shared<const Tensor>(tensorFromArray(*inputs.featureValue(name)->multiArrayValue(),
                                                                           ElementType::fp32));
        }
        return program.run(tensors);
    }

    testsupport::TempDir folder;
    std::filesystem::path caseFolder;
};

// Predictions 0 and 1 share the memory, 2 changes it, 3 brings the first back.
TEST_F(ReusedValuesTest, EveryPredictionMatchesNumpyWhetherTheMemoryStaysOrChanges) {
    const MLModel model(caseFolder);
    for (int index = 0; index < 4; ++index) {
        SCOPED_TRACE("prediction " + std::to_string(index));
        coremltests::checkOutputs(caseFolder, model.prediction(coremltests::caseInputs(caseFolder, step(index))), step(index));
    }
}

TEST_F(ReusedValuesTest, ReusesWhatTheSameMemoryGaveAndComputesAnewWhenItChanges) {
    const auto executor = program();
    const auto first = run(*executor, 0);
    const auto sameMemory = run(*executor, 1);
    EXPECT_EQ(sameMemory.at("keys").get(), first.at("keys").get());
    // What the changed query reads is computed for it.
    EXPECT_NE(sameMemory.at("attended").get(), first.at("attended").get());
    const auto otherMemory = run(*executor, 2);
    EXPECT_NE(otherMemory.at("keys").get(), first.at("keys").get());
    // Only the latest memory is kept.
    const auto firstAgain = run(*executor, 3);
    EXPECT_NE(firstAgain.at("keys").get(), otherMemory.at("keys").get());
    EXPECT_TRUE(identicalTensors(*firstAgain.at("keys"), *first.at("keys")));
}

// Float32 inputs are read where the caller's arrays hold them: a reshape of
// one is the array's own memory. What a prediction keeps for the next owns
// its values, so an array the caller fills anew afterwards changes nothing
// kept: the next prediction, given the old memory in another array, still
// matches numpy, the reshaped memory included.
TEST_F(ReusedValuesTest, InputsAreReadInPlaceAndNothingKeptFollowsTheCallersArray) {
    const MLDictionaryFeatureProvider first = coremltests::caseInputs(caseFolder, step(0));
    const MLMultiArray memory = *first.featureValue("memory")->multiArrayValue();
    const auto executor = program();
    std::map<std::string, TensorPtr> tensors;
    for (const char* name : {"memory", "x"}) {
        tensors[name] = std::make_shared<const Tensor>(tensorViewingArray(*first.featureValue(name)->multiArrayValue(),
                                                                          ElementType::fp32));
    }
    EXPECT_EQ(executor->run(tensors).at("memory_rows")->floats.data(), memory.dataPointer());

    const MLModel model(caseFolder);
    coremltests::checkOutputs(caseFolder, model.prediction(first), step(0));
    float* values = static_cast<float*>(memory.dataPointer());
    std::fill(values, values + memory.count(), std::numeric_limits<float>::quiet_NaN());
    coremltests::checkOutputs(caseFolder, model.prediction(coremltests::caseInputs(caseFolder, step(1))), step(1));
}

// A half-precision input given again with the same bytes, in another array
// or in the same one, is the tensor converted the first time; bytes changed
// in place are converted anew.
TEST(ConvertedInputsTest, ConvertsAnInputAgainOnlyWhenItsBytesChange) {
    ConvertedInputs converted;
    MLMultiArray first({2, 3}, MLMultiArrayDataType::float16, 1.5);
    const TensorPtr once = converted.tensorFor("memory", first, ElementType::fp16);
    EXPECT_EQ(once->toFloats(), std::vector<float>(6, 1.5f));
    EXPECT_EQ(converted.tensorFor("memory", first, ElementType::fp16), once);
    EXPECT_EQ(converted.tensorFor("memory", MLMultiArray({2, 3}, MLMultiArrayDataType::float16, 1.5), ElementType::fp16), once);
    first.setValue(4, -2.0);
    const TensorPtr changed = converted.tensorFor("memory", first, ElementType::fp16);
    EXPECT_NE(changed, once);
    EXPECT_EQ(changed->floatAt(4), -2.0f);
    EXPECT_NE(converted.tensorFor("memory", MLMultiArray({3, 2}, MLMultiArrayDataType::float16, 1.5), ElementType::fp16), changed);
    EXPECT_NE(converted.tensorFor("memory", first, ElementType::fp32), changed);
}

TEST(IdenticalTensorsTest, ComparesTypeShapeAndBits) {
    const auto floats = [](std::vector<float> values, Shape shape, ElementType type = ElementType::fp32) {
        Tensor tensor = Tensor::makeFloat(type, std::move(shape));
        std::copy(values.begin(), values.end(), tensor.floats.begin());
        return tensor;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        Tensor a, b;
        bool identical;
    };
    const Case cases[] = {
        {"same values", floats({1, 2}, {2}), floats({1, 2}, {2}), true},
        {"one value differs", floats({1, 2}, {2}), floats({1, 3}, {2}), false},
        {"the same NaN", floats({nan, 2}, {2}), floats({nan, 2}, {2}), true},
        {"zeros of two signs", floats({0.0f, 2}, {2}), floats({-0.0f, 2}, {2}), false},
        {"another shape", floats({1, 2}, {2}), floats({1, 2}, {1, 2}), false},
        {"another float type", floats({1, 2}, {2}), floats({1, 2}, {2}, ElementType::fp16), false},
        {"integers against floats", floats({1, 2}, {2}), Tensor::fromInts({1, 2}), false},
        {"empty", floats({}, {0}), floats({}, {0}), true},
    };
    for (const Case& c : cases) EXPECT_EQ(identicalTensors(c.a, c.b), c.identical) << c.what;
}

}  // namespace
