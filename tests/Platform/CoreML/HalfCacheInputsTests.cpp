// Caches passed in as fp16 inputs and blended with the step's column through
// the update mask, read in half precision: the attention over them against
// numpy with the switch off and on, over one-hot masks and masks that must
// blend as written, and which inputs the executor reads so.
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "Platform/CoreML/HalfPrecisionCaches.hpp"
#include "Platform/CoreML/MIL/MILParser.hpp"
#include "Platform/CoreML/MIL/Program.hpp"
#include "Platform/CoreML/MLModel.hpp"
#include "tests/Platform/CoreML/MILCases.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace {

using namespace platform::coreml;

class HalfCacheInputsTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = std::make_unique<testsupport::TempDir>();
        for (const auto& caseFolder : coremltests::generateCases(folder->path(), "half_input")) {
            cases[caseFolder.filename().string()] = caseFolder;
        }
    }
    static void TearDownTestSuite() {
        cases.clear();
        folder.reset();
    }

    static std::string stepFile(int step) { return "step_" + std::to_string(step) + ".json"; }

    static Program program(const std::string& name, bool halfCaches) {
        const ParsedProgram parsed = parseMILProgram(testsupport::readFile(cases.at(name) / "model.mil"), name,
                                                     [](std::string_view) { return true; });
        return Program(parsed.functions.at("main"), cases.at(name), name, halfCaches);
    }

    static inline std::unique_ptr<testsupport::TempDir> folder;
    static inline std::map<std::string, std::filesystem::path> cases;
};

TEST_F(HalfCacheInputsTest, AttentionOverBlendedCachesMatchesNumpyEitherWay) {
    // Short caches take the attention's whole-row path, long ones its parts.
    for (const std::string name : {"blended_cache", "long_blended_cache", "blended_cache_read_elsewhere"}) {
        for (const bool on : {false, true}) {
            SCOPED_TRACE(name + (on ? ", half-precision caches" : ", float32 caches"));
            const bool before = halfPrecisionCaches();
            setHalfPrecisionCaches(on);
            const MLModel model(cases.at(name));
            setHalfPrecisionCaches(before);
            const std::filesystem::path& caseFolder = cases.at(name);
            for (int step = 0; std::filesystem::exists(caseFolder / stepFile(step)); ++step) {
                SCOPED_TRACE("prediction " + std::to_string(step));
                coremltests::checkOutputs(caseFolder, model.prediction(coremltests::caseInputs(caseFolder, stepFile(step))),
                                          stepFile(step));
            }
        }
    }
}

TEST_F(HalfCacheInputsTest, ReadsInHalvesOnlyTheCachesEveryReadOfWhichIsABlend) {
    struct Case {
        std::string name;
        bool halfCaches;
        bool keys, values;  // read in halves
        std::size_t joined;   // steps the attention took over
    };
    const Case table[] = {
        {"blended_cache", false, false, false, 0},
        {"blended_cache", true, true, true, 4},
        // A reduction also reads the key cache: only the values' blend goes.
        {"blended_cache_read_elsewhere", true, false, true, 2},
    };
    for (const Case& entry : table) {
        SCOPED_TRACE(entry.name + (entry.halfCaches ? " with half-precision caches" : ""));
        const Program plain = program(entry.name, false);
        const Program loaded = program(entry.name, entry.halfCaches);
        std::map<std::string, bool> inHalves;
        for (const ProgramInput& input : loaded.inputs()) inHalves[input.name] = input.keptInHalves;
        EXPECT_EQ(inHalves.at("key_cache"), entry.keys);
        EXPECT_EQ(inHalves.at("value_cache"), entry.values);
        EXPECT_EQ(plain.stepCount() - loaded.stepCount(), entry.joined);
    }
}

}  // namespace
