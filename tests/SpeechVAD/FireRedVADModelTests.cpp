#include <gtest/gtest.h>

#include "AudioCommon/Audio/AudioFileLoader.hpp"
#include "AudioCommon/Errors/AudioModelError.hpp"
#include "SpeechVAD/FireRed/FireRedVADModel.hpp"
#include "tests/SpeechVAD/GeneratedCoreMLModel.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace speechvad {
namespace {

using audiocommon::SpeechSegment;

const std::filesystem::path speechFile =
    "/usr/share/pocketsphinx/test/data/librivox/sense_and_sensibility_01_austen_64kb-0870.wav";

struct GeneratedModel : testing::GeneratedCoreMLModel {
    explicit GeneratedModel(const std::string& outputName = "probabilities") : GeneratedCoreMLModel("firered", outputName) {}
};

void expectSegments(const std::vector<SpeechSegment>& actual, const std::vector<SpeechSegment>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_FLOAT_EQ(actual[i].startTime, expected[i].startTime) << i;
        EXPECT_FLOAT_EQ(actual[i].endTime, expected[i].endTime) << i;
    }
}

TEST(FireRedVADModelTest, FindsTheSpokenPartOfARecordingBetweenSilences) {
    GeneratedModel generated;
    std::vector<std::string> texts;
    auto model = FireRedVADModel::fromPretrained(FireRedVADModel::defaultModelId, generated.folder.path(), true,
                                                 [&](double, const std::string& text) { texts.push_back(text); });
    EXPECT_EQ(texts.front(), "Downloading model...");
    EXPECT_EQ(texts.back(), "Ready");

    const std::vector<float> speech = audiocommon::AudioFileLoader::load(speechFile, 16000);
    std::vector<float> audio(16000, 0.0f);
    audio.insert(audio.end(), speech.begin(), speech.end());
    audio.insert(audio.end(), 16000, 0.0f);
    const float total = static_cast<float>(audio.size()) / 16000;
    // At 8 kHz the same audio lands on the same time line.
    for (std::int64_t rate : {16000, 8000}) {
        SCOPED_TRACE(rate);
        const std::vector<float> given = audiocommon::AudioFileLoader::resample(audio, 16000, rate);
        const std::vector<SpeechSegment> segments = model->detectSpeech(given, rate);
        ASSERT_FALSE(segments.empty());
        EXPECT_GT(segments.front().startTime, 0.9f);
        EXPECT_LT(segments.back().endTime, total - 0.9f);
        float spoken = 0;
        for (const SpeechSegment& segment : segments) spoken += segment.duration();
        EXPECT_GT(spoken, 0.5f * (total - 2));
    }
}

TEST(FireRedVADModelTest, LongInputIsInferredInBlocksOnOneTimeLine) {
    GeneratedModel generated;
    auto model = FireRedVADModel::fromLocal(generated.folder.path());
    // 6001 frames of loud features: two predictions, one segment to the very end.
    const std::vector<float> loud(6001 * 80, 20.0f);
    expectSegments(model->detectSpeechFromFeatures(loud), {{0, 60.01f}});
    EXPECT_TRUE(model->detectSpeechFromFeatures(std::vector<float>(79, 20.0f)).empty());
    EXPECT_TRUE(model->detectSpeech(std::vector<float>(240, 0.5f), 16000).empty());
}

TEST(FireRedVADModelTest, SmoothingAndSegments) {
    EXPECT_EQ(FireRedVADModel::smoothProbabilities({0, 1, 0, 1, 0}, 5), (std::vector<float>{0, 1, 0, 1, 0}));
    // A window of 4 averages 5 frames, fewer at the edges.
    const std::vector<float> smoothed = FireRedVADModel::smoothProbabilities({0, 0, 0.9f, 0, 0, 0}, 4);
    const std::vector<float> expected = {0.3f, 0.225f, 0.18f, 0.18f, 0.225f, 0};
    ASSERT_EQ(smoothed.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_FLOAT_EQ(smoothed[i], expected[i]) << i;
    EXPECT_EQ(FireRedVADModel::smoothProbabilities({0.2f, 0.4f}, 1), (std::vector<float>{0.2f, 0.4f}));

    const auto frames = [](std::initializer_list<std::pair<int, int>> speech, int count) {
        std::vector<float> probabilities(static_cast<std::size_t>(count), 0.0f);
        for (auto [first, last] : speech) std::fill(probabilities.begin() + first, probabilities.begin() + last, 0.4f);
        return probabilities;
    };
    struct Case {
        const char* name;
        std::vector<float> probabilities;
        std::vector<SpeechSegment> expected;
    };
    const std::vector<Case> cases = {
        {"at the threshold is speech, to the last frame", frames({{10, 40}}, 40), {{0.1f, 0.4f}}},
        {"frames 0 to 20 measure just under 0.2 s", frames({{0, 20}}, 50), {}},
        {"frames 5 to 25 measure 0.2 s", frames({{5, 25}}, 50), {{0.05f, 0.25f}}},
        {"a 0.15 s gap is bridged", frames({{0, 30}, {45, 80}}, 100), {{0, 0.8f}}},
        {"a 0.2 s gap stays", frames({{0, 30}, {50, 80}}, 100), {{0, 0.3f}, {0.5f, 0.8f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectSegments(FireRedVADModel::extractSegments(c.probabilities, 0.4f, 0.01f, 0.2f, 0.2f), c.expected);
    }
}

TEST(FireRedVADModelTest, AMissingBundleOrOutputIsAClearError) {
    testsupport::TempDir empty;
    try {
        FireRedVADModel::fromLocal(empty.path());
        FAIL() << "no error";
    } catch (const audiocommon::AudioModelError& error) {
        EXPECT_NE(std::string(error.what()).find("CoreML model not found at " + (empty / "fireredvad.mlmodelc").string()),
                  std::string::npos)
            << error.what();
    }
    GeneratedModel renamed("scores");
    auto model = FireRedVADModel::fromLocal(renamed.folder.path());
    EXPECT_THROW(model->detectSpeechFromFeatures(std::vector<float>(100 * 80, 20.0f)), audiocommon::AudioModelError);
}

}  // namespace
}  // namespace speechvad
