#include <gtest/gtest.h>

#include "AudioCommon/CoreML/CoreMLComputeUnitsResolver.hpp"
#include "AudioCommon/CoreML/CoreMLLoader.hpp"
#include "Platform/CoreML/CoreMLError.hpp"
#include "tests/AudioCommon/LogCapture.hpp"
#include "tests/AudioCommon/ScopedEnvironment.hpp"
#include "tests/Platform/CoreML/MILCases.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace audiocommon {
namespace {

using platform::coreml::MLComputeUnits;
using testing::LogCapture;
using testing::ScopedEnvironment;

TEST(CoreMLComputeUnitsResolverTest, TheVariableWinsWhenItNamesUnits) {
    struct Case { std::optional<std::string> value; MLComputeUnits expected; };
    for (const Case& c : std::vector<Case>{{std::nullopt, MLComputeUnits::cpuOnly},
                                           {"", MLComputeUnits::cpuOnly},
                                           {"  \n", MLComputeUnits::cpuOnly},
                                           {"turbo", MLComputeUnits::cpuOnly},
                                           {"  GPU ", MLComputeUnits::cpuAndGPU},
                                           {"CpuAndGpu", MLComputeUnits::cpuAndGPU},
                                           {"ane", MLComputeUnits::cpuAndNeuralEngine},
                                           {"NeuralEngine", MLComputeUnits::cpuAndNeuralEngine},
                                           {"cpuandneuralengine", MLComputeUnits::cpuAndNeuralEngine},
                                           {"cpu", MLComputeUnits::cpuOnly},
                                           {"all\n", MLComputeUnits::all}}) {
        ScopedEnvironment environment(CoreMLComputeUnitsResolver::kEnvKey, c.value);
        EXPECT_EQ(CoreMLComputeUnitsResolver::resolved(MLComputeUnits::cpuOnly), c.expected) << c.value.value_or("unset");
    }
}

TEST(CoreMLLoaderTest, AFastLoadThatMayUseTheNeuralEngineWarnsOncePerName) {
    CoreMLLoader::resetWarningState();
    LogCapture log;
    struct Case { std::string name; MLComputeUnits units; double seconds; bool warns; };
    for (const Case& c : std::vector<Case>{{"A", MLComputeUnits::all, 0.010, true},
                                           {"A", MLComputeUnits::all, 0.010, false},
                                           {"B", MLComputeUnits::cpuAndNeuralEngine, 0.010, true},
                                           {"C", MLComputeUnits::cpuOnly, 0.001, false},
                                           {"D", MLComputeUnits::cpuAndGPU, 0.001, false},
                                           {"E", MLComputeUnits::all, 0.015, false}}) {
        std::size_t before = log.records().size();
        CoreMLLoader::reportLoad(c.name, c.units, c.seconds);
        auto records = log.records();
        ASSERT_EQ(records.size() - before, c.warns ? 2u : 1u) << c.name;
        EXPECT_EQ(records[before].level, StructuredLog::Level::info);
        EXPECT_EQ(records[before].category, "ModelLoading");
        if (c.warns) {
            EXPECT_EQ(records.back().level, StructuredLog::Level::error);
            EXPECT_EQ(records.back().message.rfind("CoreML model '" + c.name + "' loaded in 10ms with compute units ", 0), 0u);
        }
    }
    EXPECT_EQ(log.records()[0].message, "CoreML loaded A in 10ms (units=all)");
    CoreMLLoader::resetWarningState();
    CoreMLLoader::reportLoad("A", MLComputeUnits::all, 0.010);
    EXPECT_EQ(log.records().back().level, StructuredLog::Level::error);
}

TEST(CoreMLLoaderTest, LoadsUnderTheFolderNameWithTheResolvedUnits) {
    testsupport::TempDir folder;
    auto cases = coremltests::generateCases(folder / "cases", "cast");
    ASSERT_FALSE(cases.empty());
    std::filesystem::path model = folder / "models" / "Encoder.mlmodelc";
    std::filesystem::create_directories(model.parent_path());
    std::filesystem::copy(cases.front(), model, std::filesystem::copy_options::recursive);

    ScopedEnvironment environment(CoreMLComputeUnitsResolver::kEnvKey, "ane");
    LogCapture log;
    platform::coreml::MLModelConfiguration configuration;
    configuration.computeUnits = MLComputeUnits::cpuOnly;
    auto loaded = CoreMLLoader::load(model, configuration);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(configuration.computeUnits, MLComputeUnits::cpuAndNeuralEngine);
    EXPECT_EQ(log.records().front().message.rfind("CoreML loaded Encoder in ", 0), 0u);
    EXPECT_NE(log.records().front().message.find("(units=cpuAndNeuralEngine)"), std::string::npos);

    std::size_t logged = log.records().size();
    EXPECT_THROW(CoreMLLoader::load(folder / "missing.mlmodelc", MLComputeUnits::cpuOnly, "Missing"),
                 platform::coreml::CoreMLError);
    EXPECT_EQ(log.records().size(), logged);
}

}  // namespace
}  // namespace audiocommon
