#include "Platform/CoreML/MLModel.hpp"

#include <cstring>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Platform/CoreML/CoreMLError.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace {

using namespace platform::coreml;
using testing::HasSubstr;

// y = x · scale + shift over a [1, 4] input, the scale read from the weight file.
const char* const scaleProgram = R"(program(1.3)
[buildInfo = dict<string, string>({{"coremlc-version", "3500.14.1"}})]
{
    func main<ios17>(tensor<fp32, [1, ?]> x) {
        tensor<fp16, [4]> scale16 = const()[name = string("scale16"), val = tensor<fp16, [4]>(BLOBFILE(path = string("@model_path/weights/weight.bin"), offset = uint64(64)))];
        string to32 = const()[name = string("to32"), val = string("fp32")];
        tensor<fp32, [4]> scale = cast(x = scale16, dtype = to32)[name = string("cast_scale")];
        fp32 shift = const()[name = string("shift"), val = fp32(0x1p-1)];
        tensor<fp32, [1, ?]> scaled = mul(x = x, y = scale)[name = string("scaled")];
        tensor<fp32, [1, ?]> y = add(x = scaled, y = shift)[name = string("y")];
    } -> (y);
}
)";

std::string record(std::uint32_t sentinel, std::uint32_t type, std::uint64_t size, std::uint64_t offset) {
    std::string bytes(64, '\0');
    std::memcpy(bytes.data(), &sentinel, 4);
    std::memcpy(bytes.data() + 4, &type, 4);
    std::memcpy(bytes.data() + 8, &size, 8);
    std::memcpy(bytes.data() + 16, &offset, 8);
    return bytes;
}

// Header, one record for four fp16 values (1, 2, 3, -0.5), the data padded to 64 bytes.
std::string scaleWeights() {
    const std::uint16_t halves[4] = {0x3c00, 0x4000, 0x4200, 0xb800};
    std::string data(64, '\0');
    std::memcpy(data.data(), halves, sizeof(halves));
    return std::string(64, '\0') + record(0xDEADBEEF, 1, 8, 128) + data;
}

void writeModel(const std::filesystem::path& folder, const std::string& program, const std::string& weights) {
    testsupport::writeFile(folder / "model.mil", program);
    testsupport::writeFile(folder / "weights" / "weight.bin", weights);
}

MLMultiArray row(std::vector<float> values) {
    MLMultiArray array({1, static_cast<std::int64_t>(values.size())}, MLMultiArrayDataType::float32);
    std::memcpy(array.dataPointer(), values.data(), values.size() * sizeof(float));
    return array;
}

CoreMLError loadError(const std::filesystem::path& folder) {
    try {
        MLModel model(folder);
    } catch (const CoreMLError& error) {
        return error;
    }
    ADD_FAILURE() << "the model loaded";
    return CoreMLError(CoreMLError::Kind::invalidProgram, "");
}

TEST(MLModelTest, RunsAProgramWithFp16Weights) {
    const testsupport::TempDir folder;
    writeModel(folder.path(), scaleProgram, scaleWeights());
    const MLModel model(folder.path(), MLModelConfiguration{MLComputeUnits::cpuAndNeuralEngine, true, std::nullopt});
    const auto output = model.prediction(MLDictionaryFeatureProvider({{"x", row({2, 2, 2, 2})}}));
    const auto y = output.featureValue("y")->multiArrayValue();
    ASSERT_TRUE(y);
    EXPECT_EQ(y->shape(), (std::vector<std::int64_t>{1, 4}));
    EXPECT_EQ(y->dataType(), MLMultiArrayDataType::float32);
    EXPECT_EQ(y->value(0), 2.5);
    EXPECT_EQ(y->value(1), 4.5);
    EXPECT_EQ(y->value(2), 6.5);
    EXPECT_EQ(y->value(3), -0.5);
}

TEST(MLModelTest, DescribesInputsAndOutputsFromTheSignature) {
    const testsupport::TempDir folder;
    writeModel(folder.path(), scaleProgram, scaleWeights());
    const MLModel model(folder.path());
    const auto& inputs = model.modelDescription().inputDescriptionsByName;
    ASSERT_TRUE(inputs.contains("x"));
    EXPECT_EQ(inputs.at("x").multiArrayConstraint->shape, (std::vector<std::int64_t>{1, -1}));
    EXPECT_EQ(inputs.at("x").multiArrayConstraint->dataType, MLMultiArrayDataType::float32);
    EXPECT_TRUE(model.modelDescription().outputDescriptionsByName.contains("y"));
}

TEST(MLModelTest, DescribesInputsFromMetadataWhenPresent) {
    const testsupport::TempDir folder;
    writeModel(folder.path(), scaleProgram, scaleWeights());
    testsupport::writeFile(folder / "metadata.json", R"([{"inputSchema": [{"name": "x", "type": "MultiArray",
        "dataType": "Float32", "shape": "[1, 4]", "hasShapeFlexibility": "1", "shapeRange": "[[1, 1], [1, 448]]"}],
        "outputSchema": [{"name": "y", "type": "MultiArray", "dataType": "Float16", "shape": "[1, 4]"}],
        "userDefinedMetadata": {"com.example.version": "3"}}])");
    const MLModel model(folder.path());
    const auto& x = *model.modelDescription().inputDescriptionsByName.at("x").multiArrayConstraint;
    EXPECT_EQ(x.shape, (std::vector<std::int64_t>{1, 4}));
    ASSERT_EQ(x.shapeConstraint.sizeRangeForDimension.size(), 2u);
    EXPECT_EQ(x.shapeConstraint.sizeRangeForDimension[1], (std::pair<std::int64_t, std::int64_t>{1, 448}));
    EXPECT_EQ(model.modelDescription().outputDescriptionsByName.at("y").multiArrayConstraint->dataType,
              MLMultiArrayDataType::float16);
    EXPECT_EQ(model.modelDescription().metadata.at("com.example.version"), "3");
}

TEST(MLModelTest, WritesIntoOutputBackings) {
    const testsupport::TempDir folder;
    writeModel(folder.path(), scaleProgram, scaleWeights());
    const MLModel model(folder.path());
    MLPredictionOptions options;
    MLMultiArray backing({1, 4}, MLMultiArrayDataType::float16);
    options.outputBackings.emplace("y", backing);
    const auto output = model.prediction(MLDictionaryFeatureProvider({{"x", row({1, 1, 1, 1})}}), options);
    EXPECT_EQ(output.featureValue("y")->multiArrayValue()->dataPointer(), backing.dataPointer());
    EXPECT_EQ(backing.value(1), 2.5);

    options.outputBackings.clear();
    options.outputBackings.emplace("y", MLMultiArray({2, 4}, MLMultiArrayDataType::float32));
    EXPECT_THROW(model.prediction(MLDictionaryFeatureProvider({{"x", row({1, 1, 1, 1})}}), options), CoreMLError);
}

// A window cut to nothing must still run: inputs and outputs with no elements.
TEST(MLModelTest, RunsZeroElementInputsAndOutputs) {
    const testsupport::TempDir folder;
    std::string program = scaleProgram;
    program.replace(program.find("y = scale)"), 10, "y = shift)");
    writeModel(folder.path(), program, scaleWeights());
    const MLModel model(folder.path());
    const auto output = model.prediction(MLDictionaryFeatureProvider({{"x", MLMultiArray({1, 0}, MLMultiArrayDataType::float32)}}));
    const auto y = output.featureValue("y")->multiArrayValue();
    ASSERT_TRUE(y);
    EXPECT_EQ(y->shape(), (std::vector<std::int64_t>{1, 0}));
}

TEST(MLModelTest, ReadsZeroElementWeights) {
    const testsupport::TempDir folder;
    const std::string program = R"(program(1.3)
{
    func main<ios17>(tensor<fp32, [1, ?]> x) {
        tensor<fp32, [1, 0]> none = const()[name = string("none"), val = tensor<fp32, [1, 0]>(BLOBFILE(path = string("@model_path/weights/weight.bin"), offset = uint64(64)))];
        int32 one = const()[name = string("one"), val = int32(1)];
        tensor<fp32, [1, 4]> y = concat(values = (x, none), axis = one)[name = string("y")];
    } -> (y);
}
)";
    writeModel(folder.path(), program, std::string(64, '\0') + record(0xDEADBEEF, 2, 0, 128));
    const MLModel model(folder.path());
    const auto output = model.prediction(MLDictionaryFeatureProvider({{"x", row({1, 2, 3, 4})}}));
    EXPECT_EQ(output.featureValue("y")->multiArrayValue()->value(3), 4);
}

TEST(MLModelTest, RefusesMissingOrMisshapenInputs) {
    const testsupport::TempDir folder;
    writeModel(folder.path(), scaleProgram, scaleWeights());
    const MLModel model(folder.path());
    try {
        model.prediction(MLDictionaryFeatureProvider(std::map<std::string, MLFeatureValue>{}));
        FAIL() << "predicted without an input";
    } catch (const CoreMLError& error) {
        EXPECT_EQ(error.kind(), CoreMLError::Kind::invalidInput);
        EXPECT_THAT(error.what(), HasSubstr("'x'"));
    }
    MLMultiArray wrongRank({4}, MLMultiArrayDataType::float32);
    EXPECT_THROW(model.prediction(MLDictionaryFeatureProvider({{"x", wrongRank}})), CoreMLError);
    // The flexible dimension takes any length, but the weights fix it at 4.
    try {
        model.prediction(MLDictionaryFeatureProvider({{"x", row({1, 2, 3})}}));
        FAIL() << "broadcast a mismatched shape";
    } catch (const CoreMLError& error) {
        EXPECT_EQ(error.kind(), CoreMLError::Kind::predictionFailed);
        EXPECT_THAT(error.what(), HasSubstr("'scaled' (mul)"));
    }
}

TEST(MLModelTest, PredictsFromSeveralThreadsAndInBatches) {
    const testsupport::TempDir folder;
    writeModel(folder.path(), scaleProgram, scaleWeights());
    const auto model = MLModel::load(folder.path());
    std::vector<std::jthread> workers;
    std::vector<double> results(4);
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([&, t] {
            const float v = static_cast<float>(t);
            for (int i = 0; i < 20; ++i) {
                const auto output = model->prediction(MLDictionaryFeatureProvider({{"x", row({v, v, v, v})}}));
                results[static_cast<std::size_t>(t)] = output.featureValue("y")->multiArrayValue()->value(2);
            }
        });
    }
    workers.clear();
    EXPECT_EQ(results, (std::vector<double>{0.5, 3.5, 6.5, 9.5}));

    const MLArrayBatchProvider batch({MLDictionaryFeatureProvider({{"x", row({1, 1, 1, 1})}}),
                                      MLDictionaryFeatureProvider({{"x", row({2, 2, 2, 2})}})});
    const auto outputs = model->predictions(batch);
    ASSERT_EQ(outputs.size(), 2u);
    EXPECT_EQ(outputs[1].featureValue("y")->multiArrayValue()->value(0), 2.5);
}

TEST(MLModelLoadTest, RefusesAFolderThatIsNotAnMLProgram) {
    const testsupport::TempDir folder;
    testsupport::writeFile(folder / "coremldata.bin", "network");
    const CoreMLError error = loadError(folder.path());
    EXPECT_EQ(error.kind(), CoreMLError::Kind::notMLProgram);
    EXPECT_THAT(error.what(), HasSubstr(folder.path().string()));
    EXPECT_THAT(error.what(), HasSubstr("model.mil"));
    EXPECT_EQ(loadError(folder / "missing.mlmodelc").kind(), CoreMLError::Kind::modelNotFound);
}

TEST(MLModelLoadTest, RefusesAnUnknownOperationByName) {
    const testsupport::TempDir folder;
    std::string program = scaleProgram;
    program.replace(program.find("mul(x = x"), 3, "frobnicate");
    writeModel(folder.path(), program, scaleWeights());
    const CoreMLError error = loadError(folder.path());
    EXPECT_EQ(error.kind(), CoreMLError::Kind::unsupportedOperation);
    EXPECT_EQ(std::string(error.what()), "unsupported operation frobnicate in " + folder.path().string());
}

TEST(MLModelLoadTest, RefusesDamagedWeightFiles) {
    const std::string weights = scaleWeights();
    const std::string data = weights.substr(128);
    struct Case {
        const char* what;
        std::string weights;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"truncated inside the data", weights.substr(0, 130), "runs past the end"},
        {"truncated inside the record", weights.substr(0, 100), "outside the file"},
        {"shorter than the header", weights.substr(0, 10), "header"},
        {"wrong sentinel", std::string(64, '\0') + record(0xDEADBEEE, 1, 8, 128) + data, "marker"},
        {"size mismatch", std::string(64, '\0') + record(0xDEADBEEF, 1, 6, 128) + data, "holds 6 bytes"},
        {"type mismatch", std::string(64, '\0') + record(0xDEADBEEF, 2, 8, 128) + data, "data type 2"},
        {"offset past the end", std::string(64, '\0') + record(0xDEADBEEF, 1, 8, 1ull << 62) + data, "past the end"},
        {"data overlapping the record", std::string(64, '\0') + record(0xDEADBEEF, 1, 8, 64) + data, "past the end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const testsupport::TempDir folder;
        writeModel(folder.path(), scaleProgram, c.weights);
        const CoreMLError error = loadError(folder.path());
        EXPECT_EQ(error.kind(), CoreMLError::Kind::invalidWeights);
        EXPECT_THAT(error.what(), HasSubstr(folder.path().string()));
        EXPECT_THAT(error.what(), HasSubstr(c.message));
    }
}

TEST(MLModelLoadTest, RefusesWeightPathsOutsideTheModel) {
    const testsupport::TempDir folder;
    std::string program = scaleProgram;
    program.replace(program.find("@model_path/weights"), 19, "@model_path/../elsewhere");
    writeModel(folder.path(), program, scaleWeights());
    EXPECT_EQ(loadError(folder.path()).kind(), CoreMLError::Kind::invalidProgram);
}

TEST(MLModelLoadTest, ReportsSyntaxErrorsWithTheirLine) {
    const testsupport::TempDir folder;
    std::string program = scaleProgram;
    program.replace(program.find("[name = string(\"scaled\")]"), 1, "(");
    writeModel(folder.path(), program, scaleWeights());
    const CoreMLError error = loadError(folder.path());
    EXPECT_EQ(error.kind(), CoreMLError::Kind::invalidProgram);
    EXPECT_THAT(error.what(), HasSubstr("line 9"));
}

TEST(MLModelLoadTest, RefusesUndefinedNamesAndWritesToWhatIsNoState) {
    const testsupport::TempDir folder;
    std::string program = scaleProgram;
    program.replace(program.find("y = scale)"), 10, "y = nowhere)");
    writeModel(folder.path(), program, scaleWeights());
    EXPECT_THAT(loadError(folder.path()).what(), HasSubstr("'nowhere'"));

    program = scaleProgram;
    program.replace(program.find("    } -> (y);"), 0, "        write_state(data = y, input = x)[name = string(\"w\")];\n");
    writeModel(folder.path(), program, scaleWeights());
    EXPECT_THAT(loadError(folder.path()).what(), HasSubstr("not one of the program's states"));
}

// Two functions in one program; the configuration picks one by name.
const char* const twoFunctions = R"(program(1.3)
{
    func main<ios18>(tensor<fp32, [1, 4]> x) {
        tensor<fp32, [1, 4]> y = relu(x = x)[name = string("y")];
    } -> (y);
    func negate<ios18>(tensor<fp32, [1, 4]> x) {
        fp32 minus = const()[name = string("minus"), val = fp32(-1.0)];
        tensor<fp32, [1, 4]> y = mul(x = x, y = minus)[name = string("y")];
    } -> (y);
}
)";

TEST(MLModelLoadTest, RunsTheFunctionTheConfigurationNames) {
    const testsupport::TempDir folder;
    writeModel(folder.path(), twoFunctions, std::string(64, '\0'));
    const auto input = MLDictionaryFeatureProvider({{"x", row({-1, 2, -3, 4})}});
    EXPECT_EQ(MLModel(folder.path()).prediction(input).featureValue("y")->multiArrayValue()->value(0), 0.0);
    MLModelConfiguration configuration;
    configuration.functionName = "negate";
    EXPECT_EQ(MLModel(folder.path(), configuration).prediction(input).featureValue("y")->multiArrayValue()->value(0), 1.0);

    configuration.functionName = "decode";
    try {
        MLModel model(folder.path(), configuration);
        ADD_FAILURE() << "the model loaded";
    } catch (const CoreMLError& error) {
        EXPECT_THAT(error.what(), HasSubstr("no function 'decode' (it has: main, negate)"));
    }
}

TEST(MLModelLoadTest, RefusesToMakeAStateWithoutAFixedShape) {
    const testsupport::TempDir folder;
    const std::string program = R"(program(1.3)
{
    func main<ios18>(state<tensor<fp32, [1, ?]>> memory, tensor<fp32, [1, 4]> x) {
        tensor<fp32, [1, 4]> y = coreml_update_state(state = memory, value = x)[name = string("y")];
    } -> (y);
}
)";
    writeModel(folder.path(), program, std::string(64, '\0'));
    const MLModel model(folder.path());
    EXPECT_THROW(model.newState(), CoreMLError);
}

}  // namespace
