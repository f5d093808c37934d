#include "QuillaryCore/Transcription/SusurrantTranscriber.hpp"

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "HollowfenCore/Hub/HubDefaults.hpp"
#include "HollowfenCore/Hub/HubLocalCopy.hpp"
#include "Platform/Concurrency/Cancellation.hpp"
#include "Platform/Crypto/Sha256.hpp"
#include "QuillaryCore/Diagnostics/LogStore.hpp"
#include "QuillaryCore/Tools/Subprocess.hpp"
#include "QuillaryCore/Transcription/SusurrantTranscriberError.hpp"
#include "tests/QuillaryCore/Pipeline/PipelineFakes.hpp"
#include "tests/QuillaryCore/Transcription/SusurrantShortWindows.hpp"
#include "tests/QuillaryCore/Transcription/SusurrantTestEngines.hpp"
#include "tests/Susurrant/Core/Pipeline/ModelFolder.hpp"
#include "tests/Susurrant/Support/EnglishWhisperVocabulary.hpp"
#include "tests/Susurrant/Support/WhisperBundles.hpp"
#include "tests/TestSupport/TempDir.hpp"

using namespace quillary;
using quillary::testing::ScriptedSusurrant;
using quillary::testing::susurrantLog;
using quillary::testing::windowReport;
namespace fs = std::filesystem;

namespace {

TEST(SusurrantModelID, SettingsValuesBecomeVariantIDs) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "large-v3_turbo"},
        {"   ", "large-v3_turbo"},
        {"\n\t", "large-v3_turbo"},
        {"large-v3-turbo", "large-v3_turbo"},
        {"openai_whisper-large-v3-turbo", "large-v3_turbo"},
        {"openai_whisper-small", "small"},
        {"medium", "medium"},
        {" small ", "small"},
        {"openai_whisper-base", "base"},
        {"distil-large-v3", "distil-large-v3"},
        // Only the prefix and a suffix count.
        {"turbo-small", "turbo-small"},
        {"x-openai_whisper-tiny", "x-openai_whisper-tiny"},
    };
    for (const auto& [value, id] : cases) {
        EXPECT_EQ(SusurrantTranscriber::susurrantModelID(value), id) << "'" << value << "'";
    }
}

// Answers with one id per byte, or nothing when told to.
class ByteTokenizer : public WhisperPromptTokenizing {
public:
    explicit ByteTokenizer(bool empty = false) : empty_(empty) {}
    std::vector<int> encode(const std::string& text) const override {
        if (empty_) return {};
        return std::vector<int>(text.begin(), text.end());
    }

private:
    bool empty_;
};

TEST(SusurrantPrompt, PromptAndGlossaryAreTrimmedAndJoined) {
    struct Case {
        std::optional<TranscriptionContext> context;
        std::optional<std::string> prompt;
    };
    const std::vector<Case> cases = {
        {std::nullopt, std::nullopt},
        {TranscriptionContext{"   ", {"", "  ", "\n"}, std::nullopt}, std::nullopt},
        {TranscriptionContext{" A talk about rivers. ", {}, std::nullopt}, "A talk about rivers."},
        {TranscriptionContext{std::nullopt, {"Ada Lovelace", "Grace Hopper"}, "de"}, "Ada Lovelace, Grace Hopper"},
        {TranscriptionContext{"A talk about rivers. ", {" Ada ", "   ", "Babbage\n"}, std::nullopt},
         "A talk about rivers. Ada, Babbage"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SusurrantTranscriber::promptString(c.context), c.prompt) << c.prompt.value_or("(none)");
    }
}

TEST(SusurrantPrompt, TokensNeedAPromptATokenizerAndSomeIDs) {
    const TranscriptionContext context{"Hi", {}, std::nullopt};
    const ByteTokenizer bytes;
    const ByteTokenizer nothing(true);
    EXPECT_EQ(SusurrantTranscriber::promptTokens(context, &bytes), (std::vector<int>{'H', 'i'}));
    EXPECT_EQ(SusurrantTranscriber::promptTokens(context, nullptr), std::nullopt);
    EXPECT_EQ(SusurrantTranscriber::promptTokens(context, &nothing), std::nullopt);
    EXPECT_EQ(SusurrantTranscriber::promptTokens(TranscriptionContext{" ", {}, std::nullopt}, &bytes), std::nullopt);
}

TEST(SusurrantProgress, WindowsOfThirtySecondsOverTheDurationOrAnEstimate) {
    struct Case {
        std::int64_t window;
        double duration;
        double fraction;
    };
    const std::vector<Case> cases = {
        {0, 600, 0.0},  {10, 600, 0.5}, {19, 600, 0.95}, {20, 600, 0.98}, {40, 600, 0.98},
        {0, 0, 0.0},    {15, 0, 1.0 - std::exp(-1.0)},   {1000, 0, 0.98}, {-1, 600, 0.0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(SusurrantTranscriber::progressFraction(c.window, c.duration), c.fraction, 1e-12)
            << c.window << " of " << c.duration;
    }
    EXPECT_NEAR(SusurrantTranscriber::progressFraction(15, 0), 0.632, 1e-3);
}

TEST(SusurrantOptions, ALanguageTurnsDetectionOffAndPromptTokensPassThrough) {
    const auto detect = SusurrantTranscriber::decodingOptions(std::nullopt, std::nullopt);
    EXPECT_TRUE(detect.detectLanguage);
    EXPECT_EQ(detect.language, std::nullopt);
    EXPECT_EQ(detect.promptTokens, std::nullopt);

    const auto german = SusurrantTranscriber::decodingOptions("de", std::vector<int>{7, 8});
    EXPECT_FALSE(german.detectLanguage);
    EXPECT_EQ(german.language, "de");
    EXPECT_EQ(german.promptTokens, (std::vector<std::int64_t>{7, 8}));

    // The fixed part: greedy first, five fallbacks, the four thresholds.
    EXPECT_EQ(detect.temperature, 0.0f);
    EXPECT_EQ(detect.temperatureFallbackCount, 5);
    EXPECT_EQ(detect.sampleLength, 224);
    EXPECT_TRUE(detect.skipSpecialTokens);
    EXPECT_TRUE(detect.usePrefillPrompt);
    EXPECT_EQ(detect.compressionRatioThreshold, 2.4f);
    EXPECT_EQ(detect.logProbThreshold, -1.0f);
    EXPECT_EQ(detect.firstTokenLogProbThreshold, -1.5f);
    EXPECT_EQ(detect.noSpeechThreshold, 0.6f);
    EXPECT_EQ(detect.chunkingStrategy, std::nullopt);
}

class SusurrantTranscriberTest : public ::testing::Test {
protected:
    void SetUp() override { LogStore::shared().clear(); }

    testsupport::TempDir folder;
};

// Sixty seconds of silence: a known duration for the progress formula.
fs::path minuteOfSilence(const fs::path& folder) {
    const fs::path file = folder / "silence.wav";
    const auto made = Subprocess().run("/usr/bin/sox", {"-n", "-r", "16000", "-c", "1", file.string(), "trim", "0",
                                                        "60"}, 60);
    EXPECT_EQ(made.exitCode, 0) << made.stderr;
    return file;
}

TEST_F(SusurrantTranscriberTest, ResultsAreMappedAndProgressIsReportedPerWindow) {
    const std::vector<std::int64_t> windows = {0, 1, 1, 2};
    auto script = [&](const std::string&, const susurrant::DecodingOptions&,
                      const susurrant::TranscriptionCallback& callback) {
        for (std::int64_t window : windows) EXPECT_EQ(callback(windowReport(window)), true);
        return susurrant::TranscriptionResultList{
            ScriptedSusurrant::result("", {{0.0f, 1.5f, "  First line. \n", -0.25f, 0.125f}, {1.5f, 2.0f, " \n ", 0, 0}}),
            ScriptedSusurrant::result("en", {{2.0f, 3.25f, "\tSecond line.", -0.5f, 0.25f}}),
            ScriptedSusurrant::result("de", {})};
    };
    SusurrantTranscriber transcriber("small", ScriptedSusurrant::factory(script));
    std::vector<double> fractions;

    TranscriptionResult result = transcriber.transcribe(minuteOfSilence(folder.path()), std::nullopt, std::nullopt,
                                                        [&](double f) { fractions.push_back(f); }, {});

    EXPECT_EQ(fractions, (std::vector<double>{0.0, 0.5, 0.5, 0.98}));
    EXPECT_EQ(result.text, "First line. Second line.");
    ASSERT_EQ(result.segments.size(), 2u);
    EXPECT_EQ(result.segments[0], (TranscriptionSegment{0.0, 1.5, "First line.", 0.125, -0.25, std::nullopt}));
    EXPECT_EQ(result.segments[1], (TranscriptionSegment{2.0, 3.25, "Second line.", 0.25, -0.5, std::nullopt}));
    EXPECT_EQ(result.language, "en");
    EXPECT_EQ(result.origin, TranscriptOrigin::whisper("small", false));

    EXPECT_EQ(susurrantLog("Susurrant: transcribing").size(), 3u);
    const auto starting = susurrantLog("Susurrant: transcription starting");
    ASSERT_EQ(starting.size(), 1u);
    EXPECT_EQ(starting[0].context, (LogContext{{"audio", "silence.wav"}, {"durationSec", "60"}, {"model", "small"}}));
    const auto complete = susurrantLog("Susurrant: transcription complete");
    ASSERT_EQ(complete.size(), 1u);
    EXPECT_EQ(complete[0].context.at(2), (std::pair<std::string, std::string>{"chars", "24"}));
    EXPECT_EQ(complete[0].context.at(3), (std::pair<std::string, std::string>{"language", "en"}));
    // Transcript text stays below info level.
    for (const LogLine& line : LogStore::shared().snapshot()) {
        if (line.level == LogLevel::debug) continue;
        EXPECT_EQ(line.formatted().find("line."), std::string::npos) << line.formatted();
    }
}

TEST_F(SusurrantTranscriberTest, BlankSegmentsOnlyGiveAnEmptyTranscriptWithTheFirstLanguage) {
    const fs::path notAudio = folder.path() / "notes.txt";
    testsupport::writeFile(notAudio, "not audio at all");
    std::vector<double> fractions;
    auto script = [&](const std::string&, const susurrant::DecodingOptions&,
                      const susurrant::TranscriptionCallback& callback) {
        callback(windowReport(0));
        callback(windowReport(15));
        return susurrant::TranscriptionResultList{ScriptedSusurrant::result("", {{0, 1, "   ", 0, 0}}),
                                                  ScriptedSusurrant::result("fr", {{1, 2, "\n", 0, 0}}),
                                                  ScriptedSusurrant::result("en", {})};
    };
    SusurrantTranscriber transcriber("small", ScriptedSusurrant::factory(script));

    TranscriptionResult result =
        transcriber.transcribe(notAudio, std::nullopt, std::nullopt, [&](double f) { fractions.push_back(f); }, {});

    EXPECT_EQ(result.text, "");
    EXPECT_TRUE(result.segments.empty());
    EXPECT_EQ(result.language, "fr");
    // An unreadable duration: the estimate curve, logged as unknown.
    ASSERT_EQ(fractions.size(), 2u);
    EXPECT_EQ(fractions[0], 0.0);
    EXPECT_NEAR(fractions[1], 0.632, 1e-3);
    ASSERT_EQ(susurrantLog("Susurrant: transcription starting").size(), 1u);
    EXPECT_EQ(susurrantLog("Susurrant: transcription starting")[0].context.at(1).second, "unknown");
}

TEST_F(SusurrantTranscriberTest, AStoppedRunTellsThePackageToStop) {
    std::stop_source stop;
    std::vector<bool> answers;
    auto script = [&](const std::string&, const susurrant::DecodingOptions&,
                      const susurrant::TranscriptionCallback& callback) {
        answers.push_back(callback(windowReport(0)).value_or(true));
        stop.request_stop();
        answers.push_back(callback(windowReport(0)).value_or(true));
        return susurrant::TranscriptionResultList{};
    };
    SusurrantTranscriber transcriber("small", ScriptedSusurrant::factory(script));
    transcriber.transcribe(minuteOfSilence(folder.path()), "en", stop.get_token());
    EXPECT_EQ(answers, (std::vector<bool>{true, false}));
}

TEST_F(SusurrantTranscriberTest, ALoadPastItsBoundTimesOutAndTheNextCallLoadsAgain) {
    std::atomic<int> builds{0};
    auto script = [](const std::string&, const susurrant::DecodingOptions&, const susurrant::TranscriptionCallback&) {
        return susurrant::TranscriptionResultList{};
    };
    SusurrantTranscriber::EngineFactory scripted = ScriptedSusurrant::factory(script);
    SusurrantTranscriber transcriber(
        "small",
        [&](const susurrant::SusurrantConfig& config, std::stop_token stop) {
            if (builds++ == 0) return quillary::testing::StalledSusurrant::started(config, stop);
            return scripted(config, stop);
        },
        0.05);
    const fs::path audio = minuteOfSilence(folder.path());

    try {
        transcriber.transcribe(audio, std::nullopt, {});
        FAIL() << "no time-out";
    } catch (const TimeoutError& timeout) {
        EXPECT_DOUBLE_EQ(timeout.seconds(), 0.05);
    }
    EXPECT_FALSE(transcriber.isWarm());
    const auto timedOut = susurrantLog("Susurrant: model load TIMED OUT \u2014 requeue (transient)");
    ASSERT_EQ(timedOut.size(), 1u);
    EXPECT_EQ(timedOut[0].level, LogLevel::error);
    EXPECT_EQ(timedOut[0].context.front(), (std::pair<std::string, std::string>{"model", "small"}));

    transcriber.transcribe(audio, std::nullopt, {});
    EXPECT_TRUE(transcriber.isWarm());
    EXPECT_EQ(builds.load(), 2);
    EXPECT_EQ(susurrantLog("Susurrant: model loaded").size(), 1u);
}

// The real package over generated models with random weights, read from a
// local folder instead of the hub; `builds` counts the engines made.
SusurrantTranscriber::EngineFactory localFolder(fs::path modelFolder, std::atomic<int>* builds) {
    return [made = quillary::testing::shortWindowEngines(std::move(modelFolder)), builds](
               const susurrant::SusurrantConfig& config, std::stop_token stop) {
        ++*builds;
        return made(config, std::move(stop));
    };
}

TEST_F(SusurrantTranscriberTest, TheRealPackageLoadsOnceAndBiasesWithThePrompt) {
    std::atomic<int> builds{0};
    SusurrantTranscriber transcriber("tiny", localFolder(susurrant::testing::generatedWhisperFolder(), &builds));
    EXPECT_FALSE(transcriber.isWarm());
    const TranscriptionContext context{"A talk about rivers.", {"Ada Lovelace"}, std::nullopt};

    TranscriptionResult first =
        transcriber.transcribe(pipelinetest::spokenAudio(), "en", context, [](double) {}, {});
    TranscriptionResult second = transcriber.transcribe(pipelinetest::spokenAudio(), "en", {});

    EXPECT_TRUE(transcriber.isWarm());
    EXPECT_EQ(builds.load(), 1);
    EXPECT_EQ(first.origin, TranscriptOrigin::whisper("tiny", false));
    EXPECT_EQ(second.origin, first.origin);
    EXPECT_EQ(susurrantLog("Susurrant: loading model (first load compiles it for the GPU \u2014 a few seconds)").size(),
              1u);
    const auto loaded = susurrantLog("Susurrant: model loaded");
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].context.at(1), (std::pair<std::string, std::string>{"repo", "veruvedavora/susurrant-coreml"}));
    // The tokenizer came with the load, so the first call already had its prompt.
    const auto biasing = susurrantLog("Susurrant: biasing decode with episode prompt");
    ASSERT_EQ(biasing.size(), 1u);
    EXPECT_EQ(biasing[0].context.at(0),
              (std::pair<std::string, std::string>{"promptChars",
                                                   std::to_string(std::string("A talk about rivers. Ada Lovelace").size())}));
    EXPECT_NE(biasing[0].context.at(1).second, "0");
    // The model's own words, whatever random weights make of the speech.
    EXPECT_FALSE(first.segments.empty());
    EXPECT_FALSE(first.text.empty());
    for (const auto& result : {first, second}) {
        for (const auto& segment : result.segments) {
            EXPECT_FALSE(segment.text.empty());
            EXPECT_LE(segment.start, segment.end);
            EXPECT_TRUE(segment.noSpeechProb && segment.avgLogprob);
        }
    }
}

TEST_F(SusurrantTranscriberTest, ThreeConcurrentCallersShareOneLoad) {
    std::atomic<int> builds{0};
    SusurrantTranscriber transcriber("tiny", localFolder(susurrant::testing::generatedWhisperFolder(), &builds));
    std::vector<std::string> failures(3);
    {
        std::vector<std::jthread> callers;
        for (int i = 0; i < 3; ++i) {
            callers.emplace_back([&, i] {
                try {
                    transcriber.transcribe(pipelinetest::spokenAudio(), "en", {});
                } catch (const std::exception& error) {
                    failures[i] = error.what();
                }
            });
        }
    }
    EXPECT_EQ(failures, std::vector<std::string>(3));
    EXPECT_EQ(builds.load(), 1);
    EXPECT_EQ(susurrantLog("Susurrant: model loaded").size(), 1u);
    EXPECT_EQ(susurrantLog("Susurrant: transcription complete").size(), 3u);
}

TEST_F(SusurrantTranscriberTest, AFailedLoadNamesTheModelAndTheNextCallTriesAgain) {
    const fs::path models = folder.path() / "models";  // not there yet
    std::atomic<int> builds{0};
    SusurrantTranscriber transcriber("tiny", localFolder(models, &builds));

    try {
        transcriber.transcribe(pipelinetest::spokenAudio(), "en", {});
        FAIL() << "no failure";
    } catch (const SusurrantTranscriberError& error) {
        EXPECT_EQ(error.kind(), SusurrantTranscriberError::Kind::modelLoadFailed);
        EXPECT_EQ(error.model(), "tiny");
        EXPECT_TRUE(error.underlying());
        EXPECT_NE(std::string(error.what()).find("\"tiny\""), std::string::npos) << error.what();
    }
    EXPECT_FALSE(transcriber.isWarm());

    fs::copy(susurrant::testing::generatedWhisperFolder(), models, fs::copy_options::recursive);
    transcriber.transcribe(pipelinetest::spokenAudio(), "en", {});
    EXPECT_TRUE(transcriber.isWarm());
    EXPECT_EQ(builds.load(), 2);
}

// A file of the package's model repository as the hub client leaves it
// after a download: in its default folder, with its record.
void fetchedModelFile(const std::string& path, const std::string& content) {
    const hollowfen::HubLocalCopy copy(hollowfen::HubDefaults::downloadBase() / "models" /
                                       susurrant::SusurrantConfig::defaultModelRepo);
    testsupport::writeFile(copy.filePath(path), content);
    copy.writeRecord(path, {"c0ffee", platform::crypto::sha256HexOfFile(copy.filePath(path)).value_or(""),
                            content.size()});
}

TEST_F(SusurrantTranscriberTest, AModelCompleteOnDiskIsGivenToThePackageAsItsFolder) {
    std::vector<susurrant::SusurrantConfig> configs;
    auto capture = [&](const susurrant::SusurrantConfig& config, std::stop_token) -> std::shared_ptr<susurrant::Susurrant> {
        configs.push_back(config);
        throw std::runtime_error("captured");
    };
    fetchedModelFile("openai_whisper-tiny/AudioEncoder.mlmodelc/model.mil", "encoder");
    fetchedModelFile("openai_whisper-tiny/TextDecoder.mlmodelc/model.mil", "decoder");
    fetchedModelFile("openai_whisper-base/AudioEncoder.mlmodelc/model.mil", "encoder");

    for (const char* model : {"tiny", "small"}) {
        SusurrantTranscriber transcriber(model, capture);
        EXPECT_THROW(transcriber.transcribe(pipelinetest::spokenAudio(), "en", {}), SusurrantTranscriberError);
    }
    // A recorded file that changed since: fetched from the hub again.
    testsupport::writeFile(hollowfen::HubDefaults::downloadBase() / "models" /
                               susurrant::SusurrantConfig::defaultModelRepo /
                               "openai_whisper-base/AudioEncoder.mlmodelc/model.mil",
                           "changed");
    SusurrantTranscriber base("base", capture);
    EXPECT_THROW(base.transcribe(pipelinetest::spokenAudio(), "en", {}), SusurrantTranscriberError);

    ASSERT_EQ(configs.size(), 3u);
    EXPECT_EQ(configs[0].modelFolder, (hollowfen::HubDefaults::downloadBase() / "models" /
                                       susurrant::SusurrantConfig::defaultModelRepo / "openai_whisper-tiny")
                                          .string());
    // The adapter loads it itself, under its time-out, and once.
    EXPECT_EQ(configs[0].load, false);
    EXPECT_TRUE(configs[0].download);
    for (std::size_t i : {1u, 2u}) {
        EXPECT_EQ(configs[i].modelFolder, std::nullopt) << configs[i].model.value_or("");
        EXPECT_EQ(configs[i].load, std::nullopt);
    }
}

// Random weights never end a window, and the transcriber's quality checks
// drop whatever they say; the desktop walk's model has a decoder that says a
// line. Through the transcriber's own options the line is the transcript.
TEST_F(SusurrantTranscriberTest, ASpeakingModelsLineIsTheTranscript) {
    using namespace susurrant::testing;
    const std::vector<std::string> words = {"The", " river", " runs", " past", " the", " old", " mill", "."};
    std::vector<int> line = {kStartOfTranscript, kTimeBegin};
    for (int id : englishTokenIDs(words)) line.push_back(id);
    line.insert(line.end(), {kTimeBegin + 100, kEndOfText});
    const fs::path models = generateSpeakingWhisperBundles(folder.path() / "models", "tiny-widths", line);
    writeEnglishWhisperTokenizer(models);
    SusurrantTranscriber transcriber("tiny.en", [models](susurrant::SusurrantConfig config, std::stop_token stop) {
        config.modelFolder = models.string();
        config.verbose = true;
        config.logLevel = hollowfen::Logging::LogLevel::debug;
        auto engine = std::make_shared<susurrant::Susurrant>(config);
        engine->startUp(config, std::move(stop));
        return engine;
    });
    const TranscriptionContext context{"A walk by the river.", {}, std::nullopt};

    const TranscriptionResult result = transcriber.transcribe(pipelinetest::spokenAudio(), std::nullopt, context, {}, {});

    EXPECT_EQ(result.text, "The river runs past the old mill.");
    ASSERT_EQ(result.segments.size(), 1u);
    EXPECT_DOUBLE_EQ(result.segments[0].start, 0.0);
    EXPECT_DOUBLE_EQ(result.segments[0].end, 2.0);
}

}  // namespace
