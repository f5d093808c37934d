// States declared fp16 kept in half precision: the attention over a cache
// against numpy with the switch off and on, the halves a state holds read
// back bit for bit, and a one-position update that leaves every other half
// of the cache as it was.
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/CoreML/CoreMLError.hpp"
#include "Platform/CoreML/Float16.hpp"
#include "Platform/CoreML/HalfPrecisionCaches.hpp"
#include "Platform/CoreML/MLModel.hpp"
#include "tests/Platform/CoreML/MILCases.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace {

using namespace platform::coreml;

// Sets the switch for one test and puts back what it was.
class HalfStatesSetting {
public:
    explicit HalfStatesSetting(bool on) : before_(halfPrecisionCaches()) { setHalfPrecisionCaches(on); }
    ~HalfStatesSetting() { setHalfPrecisionCaches(before_); }
    HalfStatesSetting(const HalfStatesSetting&) = delete;
    HalfStatesSetting& operator=(const HalfStatesSetting&) = delete;

private:
    bool before_;
};

std::vector<std::uint16_t> halvesOf(MLState& state, const std::string& name) {
    std::vector<std::uint16_t> halves;
    state.withMultiArray(name, [&](MLMultiArray& array) {
        EXPECT_EQ(array.dataType(), MLMultiArrayDataType::float16);
        const auto* values = static_cast<const std::uint16_t*>(array.dataPointer());
        halves.assign(values, values + array.count());
    });
    return halves;
}

void writeHalves(MLState& state, const std::string& name, const std::vector<std::uint16_t>& halves) {
    state.withMultiArray(name, [&](MLMultiArray& array) {
        ASSERT_EQ(array.count(), static_cast<std::int64_t>(halves.size()));
        std::memcpy(array.dataPointer(), halves.data(), halves.size() * sizeof(std::uint16_t));
    });
}

// Bit patterns a cache could hold, the awkward ones among them: zeros of
// both signs, subnormals, the largest half, infinities and NaNs with payloads.
std::vector<std::uint16_t> seedHalves(std::size_t count) {
    const std::vector<std::uint16_t> awkward = {0x0000, 0x8000, 0x0001, 0x83ff, 0x7bff, 0xfbff, 0x7c00, 0xfc00, 0x7c01, 0x7e00, 0x3c00};
    std::vector<std::uint16_t> halves(count);
    for (std::size_t i = 0; i < count; ++i) {
        halves[i] = i < awkward.size() ? awkward[i] : static_cast<std::uint16_t>(0x3000 + 977 * i % 0x1000);
    }
    return halves;
}

class HalfPrecisionStatesTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = std::make_unique<testsupport::TempDir>();
        for (const auto& caseFolder : coremltests::generateCases(folder->path(), "half_state")) {
            cases[caseFolder.filename().string()] = caseFolder;
        }
    }
    static void TearDownTestSuite() {
        cases.clear();
        folder.reset();
    }

    static std::filesystem::path attendedCache() { return cases.at("attended_cache"); }
    static std::string stepFile(int step) { return "step_" + std::to_string(step) + ".json"; }

    static inline std::unique_ptr<testsupport::TempDir> folder;
    static inline std::map<std::string, std::filesystem::path> cases;
};

TEST_F(HalfPrecisionStatesTest, AttentionOverTheCacheMatchesNumpyEitherWay) {
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on ? "half-precision states" : "float32 states");
        const HalfStatesSetting setting(on);
        const MLModel model(attendedCache());
        MLState state = model.newState();
        for (int step = 0; std::filesystem::exists(attendedCache() / stepFile(step)); ++step) {
            SCOPED_TRACE("prediction " + std::to_string(step));
            coremltests::checkOutputs(attendedCache(),
                                      model.prediction(coremltests::caseInputs(attendedCache(), stepFile(step)), state),
                                      stepFile(step));
        }
    }
}

TEST_F(HalfPrecisionStatesTest, AStateGivesBackTheHalvesWrittenIntoIt) {
    const HalfStatesSetting setting(true);
    const MLModel model(attendedCache());
    MLState state = model.newState();
    const std::vector<std::uint16_t> zeros = halvesOf(state, "cache");
    EXPECT_EQ(zeros, std::vector<std::uint16_t>(zeros.size(), 0));
    const std::vector<std::uint16_t> seed = seedHalves(zeros.size());
    writeHalves(state, "cache", seed);
    EXPECT_EQ(halvesOf(state, "cache"), seed);
}

TEST_F(HalfPrecisionStatesTest, AnUpdateWritesOnlyTheNewPosition) {
    const HalfStatesSetting setting(true);
    const MLModel model(attendedCache());
    MLState state = model.newState();
    const std::vector<std::uint16_t> seed = seedHalves(halvesOf(state, "cache").size());
    writeHalves(state, "cache", seed);
    // Step 2's inputs put their key into position 2 of the [1, 2, 6, 4] cache.
    const MLDictionaryFeatureProvider inputs = coremltests::caseInputs(attendedCache(), stepFile(2));
    model.prediction(inputs, state);
    const MLMultiArray key = *inputs.featureValue("k")->multiArrayValue();
    const std::vector<std::uint16_t> after = halvesOf(state, "cache");
    constexpr std::int64_t heads = 2, positions = 6, dim = 4, written = 2;
    for (std::int64_t h = 0; h < heads; ++h) {
        for (std::int64_t p = 0; p < positions; ++p) {
            for (std::int64_t d = 0; d < dim; ++d) {
                const auto at = static_cast<std::size_t>((h * positions + p) * dim + d);
                const std::uint16_t expected =
                    p == written ? floatToHalf(static_cast<float>(key.value(h * dim + d))) : seed[at];
                EXPECT_EQ(after[at], expected) << "head " << h << ", position " << p << ", element " << d;
            }
        }
    }
}

TEST_F(HalfPrecisionStatesTest, KeepsHalvesOnlyWhereEveryReadTakesThem) {
    const HalfStatesSetting setting(true);
    // attended_cache keeps its cache in halves, so a float32 state is refused;
    // kv_cache's cache is also read by a plain matmul and stays float32.
    struct Case {
        std::string name;
        bool keptInHalves;
    };
    for (const Case& entry : {Case{"attended_cache", true}, Case{"kv_cache", false}}) {
        SCOPED_TRACE(entry.name);
        MLState float32State = [&] {
            const HalfStatesSetting off(false);
            return MLModel(cases.at(entry.name)).newState();
        }();
        const MLModel model(cases.at(entry.name));
        const MLDictionaryFeatureProvider inputs = coremltests::caseInputs(cases.at(entry.name), stepFile(0));
        if (entry.keptInHalves) {
            try {
                model.prediction(inputs, float32State);
                ADD_FAILURE() << "a float32 state ran through a model that keeps the state in halves";
            } catch (const CoreMLError& error) {
                EXPECT_EQ(error.kind(), CoreMLError::Kind::invalidInput);
                EXPECT_NE(std::string(error.what()).find("newState()"), std::string::npos) << error.what();
            }
        } else {
            EXPECT_NO_THROW(model.prediction(inputs, float32State));
        }
    }
}

}  // namespace
