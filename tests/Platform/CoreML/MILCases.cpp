#include "tests/Platform/CoreML/MILCases.hpp"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Platform/CoreML/Float16.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace coremltests {

using namespace platform::coreml;
using nlohmann::json;

namespace {

json readJson(const std::filesystem::path& path) { return json::parse(testsupport::readFile(path)); }

MLMultiArray readArray(const std::filesystem::path& path, const std::string& dtype, const std::vector<std::int64_t>& shape) {
    const std::string bytes = testsupport::readFile(path);
    const MLMultiArrayDataType type = dtype == "fp16" ? MLMultiArrayDataType::float16
                                      : dtype == "fp32" ? MLMultiArrayDataType::float32
                                                        : MLMultiArrayDataType::int32;
    MLMultiArray array(shape, type);
    EXPECT_EQ(bytes.size(), static_cast<std::size_t>(array.count()) * elementSize(type)) << path;
    std::memcpy(array.dataPointer(), bytes.data(), std::min(bytes.size(), static_cast<std::size_t>(array.count()) * elementSize(type)));
    return array;
}

bool close(double actual, double expected, double atol, double rtol) {
    if (std::isnan(expected)) return std::isnan(actual);
    if (std::isinf(expected)) return actual == expected;
    return std::fabs(actual - expected) <= atol + rtol * std::fabs(expected);
}

}  // namespace

std::vector<std::filesystem::path> generateCases(const std::filesystem::path& folder, const std::string& group) {
    const std::string script = std::string(QUILLARY_SOURCE_DIR) + "/tests/Platform/CoreML/mil_cases.py";
    const std::string command = fmt::format("/usr/bin/python3 '{}' '{}' '{}'", script, folder.string(), group);
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::vector<std::filesystem::path> cases;
    if (!std::filesystem::exists(folder / "cases.json")) return cases;
    for (const auto& name : readJson(folder / "cases.json")) cases.push_back(folder / name.get<std::string>());
    return cases;
}

MLDictionaryFeatureProvider caseInputs(const std::filesystem::path& caseFolder, const std::string& descriptionFile) {
    const json description = readJson(caseFolder / descriptionFile);
    std::map<std::string, MLMultiArray> inputs;
    for (const json& input : description["inputs"]) {
        inputs.emplace(input["name"].get<std::string>(),
                       readArray(caseFolder / input["file"].get<std::string>(), input["dtype"],
                                 input["shape"].get<std::vector<std::int64_t>>()));
    }
    return MLDictionaryFeatureProvider(inputs);
}

void checkOutputs(const std::filesystem::path& caseFolder, const MLFeatureProvider& outputs, const std::string& descriptionFile) {
    const json description = readJson(caseFolder / descriptionFile);
    for (const json& output : description["outputs"]) {
        const std::string name = output["name"];
        SCOPED_TRACE("output " + name);
        const auto value = outputs.featureValue(name);
        ASSERT_TRUE(value && value->multiArrayValue()) << "missing output";
        const MLMultiArray actual = *value->multiArrayValue();
        const auto shape = output["shape"].get<std::vector<std::int64_t>>();
        const MLMultiArray expected = readArray(caseFolder / output["file"].get<std::string>(), output["dtype"], shape);
        ASSERT_EQ(actual.shape(), shape);
        const double atol = output["atol"];
        const double rtol = output["rtol"];
        int reported = 0;
        double worst = 0;
        for (std::int64_t i = 0; i < expected.count(); ++i) {
            const double a = actual.value(i);
            const double e = expected.value(i);
            if (!close(a, e, atol, rtol)) {
                worst = std::max(worst, std::fabs(a - e));
                if (reported++ < 5) ADD_FAILURE() << "element " << i << ": " << a << " instead of " << e;
            }
        }
        EXPECT_EQ(reported, 0) << reported << " elements off by up to " << worst << " (atol " << atol << ", rtol " << rtol << ")";
    }
}

void checkCase(const std::filesystem::path& caseFolder) {
    SCOPED_TRACE("case " + caseFolder.filename().string());
    const MLModel model(caseFolder);
    checkOutputs(caseFolder, model.prediction(caseInputs(caseFolder)));
}

}  // namespace coremltests
