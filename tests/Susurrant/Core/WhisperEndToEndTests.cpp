#include <gtest/gtest.h>

#include <set>

#include "Platform/CoreML/MLModel.hpp"
#include "Susurrant/Core/Audio/AudioProcessor.hpp"
#include "Susurrant/Core/AudioEncoder.hpp"
#include "Susurrant/Core/FeatureExtractor.hpp"
#include "Susurrant/Core/Text/SegmentSeeker.hpp"
#include "Susurrant/Core/TextDecoder.hpp"
#include "Susurrant/Core/TranscribeTask.hpp"
#include "Susurrant/Utilities/ModelUtilities.hpp"
#include "tests/Susurrant/Core/Audio/TestAudio.hpp"
#include "tests/Susurrant/Support/EnglishWhisperVocabulary.hpp"
#include "tests/Susurrant/Support/WhisperBundles.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace susurrant {
namespace {

using platform::coreml::MLComputeUnits;

constexpr double recordingSeconds = 40.0;

const char* const kSpeech =
    "The river runs past the old mill and under the stone bridge, where the children of the village gather "
    "every summer evening to watch the boats come home. The miller keeps a small garden behind the house, "
    "with beans and onions and a row of tall sunflowers that lean towards the water. In autumn the leaves "
    "turn gold and the path along the bank grows quiet, and only the ducks and the ferryman remain. When "
    "winter comes the river freezes at the edges, and the bells of the church can be heard across the fields "
    "on clear and frosty mornings, long before the sun rises over the hills beyond the town.";

// Forty seconds of espeak-ng speech through generated bundles of Whisper's
// architecture at tiny widths and the real 30-second window, run by the
// Core ML executor: every stage of the transcribe task for real.
TEST(WhisperEndToEndTest, FortySecondsOfSpeechBecomeSegmentsOverTheWholeRecording) {
    testsupport::TempDir folder;
    const auto bundles = testing::generateWhisperBundles(folder.path() / "bundles", "tiny-widths");
    testing::writeEnglishWhisperTokenizer(folder.path() / "tokenizer");
    std::shared_ptr<const WhisperTokenizer> tokenizer =
        ModelUtilities::loadTokenizer(ModelVariant::tinyEn, std::nullopt, {folder.path() / "tokenizer"});

    std::vector<float> samples =
        testaudio::samplesBySox(testaudio::speak(folder.path(), "speech", kSpeech), folder.path());
    ASSERT_GT(samples.size(), 16000u * 30);
    samples.resize(static_cast<std::size_t>(recordingSeconds * 16000), 0.0f);

    auto mel = std::make_shared<FeatureExtractor>();
    auto encoder = std::make_shared<AudioEncoder>();
    auto decoder = std::make_shared<TextDecoder>();
    mel->loadModel(bundles / "MelSpectrogram.mlmodelc", MLComputeUnits::cpuOnly, false);
    encoder->loadModel(bundles / "AudioEncoder.mlmodelc", MLComputeUnits::cpuOnly, false);
    decoder->loadModel(bundles / "TextDecoder.mlmodelc", MLComputeUnits::cpuOnly, false);
    decoder->tokenizer = tokenizer;

    TranscribeTask task(TranscriptionTimings{}, nullptr, nullptr, encoder, mel, std::make_shared<SegmentSeeker>(),
                        decoder, tokenizer);
    // Random weights give unlikely text: the quality checks would end every
    // window at its first token.
    DecodingOptions options;
    options.firstTokenLogProbThreshold.reset();
    options.logProbThreshold.reset();
    options.compressionRatioThreshold.reset();
    options.noSpeechThreshold.reset();
    options.temperatureFallbackCount = 0;
    options.sampleLength = 48;
    options.wordTimestamps = true;
    std::size_t reports = 0;
    auto result = task.run(samples, options, [&](const TranscriptionProgress&) -> std::optional<bool> {
        ++reports;
        return std::nullopt;
    });

    // Random weights put the timestamps anywhere in a window; what holds is
    // that both windows were decoded, the second up to the recording's end,
    // and each gave timed segments on the recording's time line.
    const auto segments = result->segments();
    ASSERT_FALSE(segments.empty());
    std::set<std::int64_t> seeks;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const auto& segment = segments[i];
        seeks.insert(segment.seek);
        EXPECT_GE(segment.start, static_cast<float>(segment.seek) / 16000.0f - 1e-3f) << i;
        EXPECT_LT(segment.start, segment.end) << i;
        if (i > 0) {
            EXPECT_GE(segment.start, segments[i - 1].start) << i;
        }
        ASSERT_TRUE(segment.words) << i;
        for (const auto& word : *segment.words) {
            EXPECT_LE(word.start, word.end);
            EXPECT_GE(word.probability, 0.0f);
            EXPECT_LE(word.probability, 1.0f);
        }
    }
    EXPECT_EQ(seeks, (std::set<std::int64_t>{0, 480000}));
    EXPECT_FALSE(result->text().empty());
    const auto timings = result->timings();
    EXPECT_EQ(timings.totalEncodingRuns, 2);
    EXPECT_EQ(timings.totalDecodingWindows, 2);
    EXPECT_EQ(timings.totalTimestampAlignmentRuns, 2);
    EXPECT_NEAR(timings.inputAudioSeconds, recordingSeconds, 1e-9);
    EXPECT_GT(reports, 0u);
    EXPECT_EQ(task.progress->completedUnitCount(), 640000);
}

}  // namespace
}  // namespace susurrant
