#include "QuillaryQwen/QwenTranscriber.hpp"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

#include "Platform/AVAudio/AVAudioError.hpp"
#include "QuillaryQwen/QwenProvisioning.hpp"
#include "QuillaryQwen/QwenTranscriberError.hpp"
#include "Qwen3ASR/Model/AudioWindows.hpp"
#include "tests/QuillaryQwen/QwenAudioFiles.hpp"
#include "tests/QuillaryQwen/TinyQwenModels.hpp"
#include "tests/Qwen3ASR/TinyModels.hpp"
#include "tests/TestSupport/LogLines.hpp"

using namespace quillary;
using namespace quillary::qwen;
using namespace quillary::qwen::testing;
using platform::concurrency::CancelledError;
using testsupport::LogLines;

namespace fs = std::filesystem;

namespace {

// What the echo recognizer says for a file: "Hello" for each of the windows the recognizer cuts.
std::string echoText(const fs::path& file) {
    const auto windows = qwen3asr::AudioWindows::split(QwenTranscriber::loadMonoSamples(file, 16000), 16000,
                                                       qwen3asr::Qwen3ASRModel::windowSeconds);
    std::string text;
    for (std::size_t i = 0; i < windows.size(); ++i) text += (i ? " " : "") + std::string("Hello");
    return text;
}

constexpr const char* kModel = "Brennholt/Qwen3-ASR-0.6B-MLX-8bit";
constexpr const char* kAligner = "Brennholt/Qwen3-ForcedAligner-0.6B-4bit";

// An aligner whose every pass fails.
class BrokenAligner : public qwen3asr::Qwen3ForcedAligner {
public:
    BrokenAligner()
        : Qwen3ForcedAligner(qwen3asr::testing::tinyEncoderConfig(), qwen3asr::testing::tinyDecoderConfig(),
                             classCount, true) {
        setTokenizer(qwen3asr::testing::loadTokenizer());
    }
    std::vector<audiocommon::AlignedWord> alignSlotted(const std::vector<float>&,
                                                       const qwen3asr::SlottedText&) const override {
        throw std::runtime_error("alignment pass failed");
    }
};

// Holds callers until the test opens it.
class Gate {
public:
    void open() {
        std::lock_guard guard(lock_);
        open_ = true;
        changed_.notify_all();
    }
    void pass() {
        std::unique_lock guard(lock_);
        changed_.wait(guard, [&] { return open_; });
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool open_ = false;
};

// Counts calls that have reached a point, and lets the test wait for a number of them.
class Arrivals {
public:
    void arrive() {
        std::lock_guard guard(lock_);
        ++count_;
        changed_.notify_all();
    }
    void waitFor(int count) {
        std::unique_lock guard(lock_);
        changed_.wait(guard, [&] { return count_ >= count; });
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    int count_ = 0;
};

class QwenTranscriberTest : public ::testing::Test {
protected:
    QwenTranscriberTest() : source(std::make_shared<TinyModelSource>(hubs)) {
        writeNoiseWAV(audio / "three-seconds.wav", 3, 16000, 1);
    }

    std::unique_ptr<QwenTranscriber> transcriber(bool forcedAlign, double timeout = modelLoadTimeoutSeconds) {
        return std::make_unique<QwenTranscriber>(kModel, forcedAlign, kAligner, source, timeout);
    }
    fs::path threeSeconds() const { return audio / "three-seconds.wav"; }

    ScopedQwenCache cache;
    testsupport::TempDir audio;
    TinyQwenHubs hubs{kModel, kAligner};
    std::shared_ptr<TinyModelSource> source;
};

}  // namespace

TEST(QwenTranscriberNamesTest, VariantsTagsAndAlignerLanguages) {
    const std::pair<const char*, const char*> variants[] = {
        {"1.7B-4bit", "Brennholt/Qwen3-ASR-1.7B-MLX-4bit"}, {"0.6B-8bit", "Brennholt/Qwen3-ASR-0.6B-MLX-8bit"},
        {"1.7B-8bit", "Brennholt/Qwen3-ASR-1.7B-MLX-8bit"}, {"2.0B", "Brennholt/Qwen3-ASR-1.7B-MLX-8bit"},
        {"", "Brennholt/Qwen3-ASR-1.7B-MLX-8bit"},
    };
    for (const auto& [variant, id] : variants) EXPECT_EQ(QwenTranscriber::modelIdForVariant(variant), id) << variant;

    const std::pair<const char*, const char*> tags[] = {
        {"Brennholt/Qwen3-ASR-1.7B-MLX-8bit", "1.7B-8bit"},
        {"someone/qwen3-asr-0.6b-mlx-4bit", "0.6b-4bit"},
        {"Qwen3-ASR-0.6B-MLX-4bit-MLX", "0.6B-4bit"},
        {"Brennholt/Qwen3-ASR-1.7B-MLX-8bit/", "1.7B-8bit"},
        {"Brennholt/Qwen3-ASR-", "Brennholt/Qwen3-ASR-"},
        {"///", "///"},
        {"", ""},
    };
    for (const auto& [id, tag] : tags) EXPECT_EQ(QwenTranscriber::shortTag(id), tag) << id;

    const std::pair<std::optional<std::string>, const char*> languages[] = {
        {std::nullopt, "English"}, {"pt-BR", "Portuguese"}, {"sv", "English"},  {"ZH-Hant", "Chinese"},
        {"-de", "German"},         {"", "English"},         {"--", "English"}, {"ja", "Japanese"},
    };
    for (const auto& [code, name] : languages)
        EXPECT_EQ(QwenTranscriber::alignerLanguageName(code), name) << code.value_or("no code");
}

TEST(QwenTranscriberAudioTest, StereoAt48kHzBecomesTheAveragedChannelAt16kHz) {
    testsupport::TempDir folder;
    const std::string command = "/usr/bin/python3 " + std::string(QUILLARY_SOURCE_DIR) +
                                "/tests/QuillaryQwen/mono_reference.py " + (folder / "two.wav").string() + " " +
                                (folder / "reference.f32").string();
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::string raw = testsupport::readFile(folder / "reference.f32");
    std::vector<float> reference(raw.size() / sizeof(float));
    std::memcpy(reference.data(), raw.data(), raw.size());

    const std::vector<float> samples = QwenTranscriber::loadMonoSamples(folder / "two.wav", 16000);

    ASSERT_EQ(samples.size(), reference.size()) << "the converter's tail reaches the result";
    float worst = 0;
    // The first and last few milliseconds carry the resampler's edges.
    for (std::size_t i = 200; i + 200 < samples.size(); ++i) worst = std::max(worst, std::abs(samples[i] - reference[i]));
    EXPECT_LT(worst, 2e-3f);
}

TEST(QwenTranscriberAudioTest, EmptyAndUnreadableFiles) {
    testsupport::TempDir folder;
    const auto empty = platform::avaudio::pcm16WAVBytes({}, 1, 44100);
    testsupport::writeFile(folder / "empty.wav", std::string(empty.begin(), empty.end()));
    EXPECT_TRUE(QwenTranscriber::loadMonoSamples(folder / "empty.wav", 16000).empty());

    testsupport::writeFile(folder / "notes.mp3", "these are not sound");
    EXPECT_THROW(QwenTranscriber::loadMonoSamples(folder / "notes.mp3", 16000), platform::avaudio::AVAudioError);
    EXPECT_THROW(QwenTranscriber::loadMonoSamples(folder / "missing.wav", 16000), platform::avaudio::AVAudioError);

    writeNoiseWAV(folder / "noise.wav", 1, 16000, 1);
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(QwenTranscriber::loadMonoSamples(folder / "noise.wav", 16000, stop.get_token()), CancelledError);
}

TEST_F(QwenTranscriberTest, ASilentFileGivesNoTextWithoutLoadingAModel) {
    const auto empty = platform::avaudio::pcm16WAVBytes({}, 2, 44100);
    testsupport::writeFile(audio / "empty.wav", std::string(empty.begin(), empty.end()));
    std::vector<double> progress;
    const auto result = transcriber(true)->transcribe(audio / "empty.wav", "de", [&](double p) { progress.push_back(p); }, {});
    EXPECT_EQ(result.text, "");
    EXPECT_TRUE(result.segments.empty());
    EXPECT_EQ(result.language, "de");
    EXPECT_EQ(result.origin, TranscriptOrigin::asr("qwen3-asr", "0.6B-8bit", false));
    EXPECT_EQ(progress, (std::vector<double>{0.05, 1.0}));
    EXPECT_EQ(source->recognizerLoads, 0);
}

TEST_F(QwenTranscriberTest, WithoutAlignmentNinetySecondsAreOneSegment) {
    writeNoiseWAV(audio / "ninety.wav", 90, 16000, 1);
    // A damaged earlier download is purged before the load fetches the model again.
    testsupport::writeFile(QwenProvisioning::modelFolder(kModel) / "model.safetensors", "cut off");
    const LogLines log;
    auto qwen = transcriber(false);
    EXPECT_FALSE(qwen->isWarm());
    std::vector<double> progress;

    const auto result = qwen->transcribe(audio / "ninety.wav", "pt-BR", std::nullopt,
                                         [&](double p) { progress.push_back(p); }, {});

    const std::string expected = echoText(audio / "ninety.wav");
    EXPECT_GE(expected.size(), std::string("Hello Hello Hello").size());
    EXPECT_EQ(result.text, expected);
    EXPECT_EQ(result.segments, (std::vector<TranscriptionSegment>{{0.0, 90.0, expected, std::nullopt, std::nullopt, std::nullopt}}));
    EXPECT_EQ(result.language, "pt-BR");
    EXPECT_EQ(result.origin, TranscriptOrigin::asr("qwen3-asr", "0.6B-8bit", false));
    EXPECT_TRUE(qwen->isWarm());
    EXPECT_EQ(source->alignerLoads, 0);

    ASSERT_GE(progress.size(), 4u);
    EXPECT_DOUBLE_EQ(progress.front(), 0.05);
    EXPECT_EQ(std::vector<double>(progress.end() - 3, progress.end()), (std::vector<double>{0.6, 0.98, 1.0}));
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    for (std::size_t i = 1; i + 3 < progress.size(); ++i) {
        EXPECT_GE(progress[i], 0.05);
        EXPECT_LE(progress[i], 0.55);
    }
    EXPECT_EQ(log.with("QwenProvisioning", "Qwen: purged partial/corrupt model cache before load").size(), 1u);
    const auto loaded = log.with("QwenTranscriber", "QwenTranscriber: model loaded");
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(LogLines::value(loaded[0], "modelId"), kModel);
    EXPECT_EQ(LogLines::value(loaded[0], "revision"), "none (M-3 upstream-blocked)");
    for (const auto& line : LogStore::shared().snapshot()) {
        if (line.level == LogLevel::debug) continue;
        EXPECT_EQ(line.formatted().find("Hello"), std::string::npos) << line.formatted();
    }
}

TEST_F(QwenTranscriberTest, ThreeCallersOnAColdInstanceShareOneLoad) {
    Gate gate;
    Arrivals decoded;
    source->beforeRecognizer = [&](std::stop_token) { gate.pass(); };
    auto qwen = transcriber(false);
    std::vector<std::string> texts(3);
    {
        std::vector<std::jthread> callers;
        for (int i = 0; i < 3; ++i) {
            callers.emplace_back([&, i] {
                texts[i] = qwen->transcribe(threeSeconds(), "en", [&](double p) {
                    if (p == 0.05) decoded.arrive();
                }, {}).text;
            });
        }
        decoded.waitFor(3);
        gate.open();
    }
    EXPECT_EQ(source->recognizerLoads, 1);
    EXPECT_EQ(texts, (std::vector<std::string>(3, "Hello")));
}

TEST_F(QwenTranscriberTest, AFailedLoadReachesEveryCallerAndTheNextCallLoadsAgain) {
    Gate gate;
    Arrivals decoded;
    std::atomic<bool> failing = true;
    source->beforeRecognizer = [&](std::stop_token) {
        gate.pass();
        if (failing) throw std::runtime_error("the hub is unreachable");
    };
    auto qwen = transcriber(false);
    std::atomic<int> failures = 0;
    {
        std::vector<std::jthread> callers;
        for (int i = 0; i < 3; ++i) {
            callers.emplace_back([&] {
                try {
                    qwen->transcribe(threeSeconds(), "en", [&](double p) {
                        if (p == 0.05) decoded.arrive();
                    }, {});
                } catch (const std::runtime_error& error) {
                    if (std::string(error.what()) == "the hub is unreachable") ++failures;
                }
            });
        }
        decoded.waitFor(3);
        gate.open();
    }
    EXPECT_EQ(failures, 3);
    EXPECT_FALSE(qwen->isWarm());

    failing = false;
    const int before = source->recognizerLoads;
    EXPECT_EQ(qwen->transcribe(threeSeconds(), "en", {}).text, "Hello");
    EXPECT_EQ(source->recognizerLoads, before + 1);
}

TEST_F(QwenTranscriberTest, ALoadThatOutlastsTheBoundIsATransientTimeout) {
    std::atomic<bool> stopSeen = false;
    source->beforeRecognizer = [&](std::stop_token stop) {
        std::mutex lock;
        std::condition_variable_any never;
        std::unique_lock guard(lock);
        never.wait(guard, stop, [] { return false; });
        stopSeen = true;
        throw CancelledError();
    };
    const LogLines log;
    auto qwen = transcriber(false, 1.0);
    try {
        qwen->transcribe(threeSeconds(), "en", {});
        FAIL() << "the load was not bounded";
    } catch (const TimeoutError& timeout) {
        EXPECT_DOUBLE_EQ(timeout.seconds(), 1.0);
    }
    EXPECT_TRUE(stopSeen) << "the load was asked to stop";
    const auto timedOut = log.with("QwenTranscriber", "QwenTranscriber: model load TIMED OUT — requeue (transient)");
    ASSERT_EQ(timedOut.size(), 1u);
    EXPECT_EQ(timedOut[0].level, LogLevel::error);
    EXPECT_EQ(LogLines::value(timedOut[0], "timeoutSec"), "1");
    EXPECT_EQ(LogLines::value(timedOut[0], "modelId"), kModel);

    // Nothing of the timed-out load stays behind: the next call loads again.
    EXPECT_THROW(qwen->transcribe(threeSeconds(), "en", {}), TimeoutError);
    EXPECT_EQ(source->recognizerLoads, 2);
}

TEST_F(QwenTranscriberTest, AStoppedRunLoadsNothing) {
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(transcriber(true)->transcribe(threeSeconds(), "en", stop.get_token()), CancelledError);
    EXPECT_EQ(source->recognizerLoads, 0);
}

TEST_F(QwenTranscriberTest, AlignedWordsBecomeSegmentsOfTheText) {
    writeNoiseWAV(audio / "ninety.wav", 90, 16000, 1);
    const LogLines log;
    auto qwen = transcriber(true);
    const auto result = qwen->transcribe(audio / "ninety.wav", "en", {});
    const std::string expected = echoText(audio / "ninety.wav");
    EXPECT_EQ(result.text, expected);
    ASSERT_FALSE(result.segments.empty());
    std::string joined;
    for (const auto& segment : result.segments) {
        joined += (joined.empty() ? "" : " ") + segment.text;
        EXPECT_GE(segment.start, 0.0);
        EXPECT_LE(segment.end, 90.0 + 1e-3);
        EXPECT_GE(segment.end, segment.start);
    }
    EXPECT_EQ(joined, expected);
    EXPECT_EQ(source->alignerLoads, 1);
    EXPECT_TRUE(log.with("QwenTranscriber", "QwenTranscriber: alignment failed — one segment for the whole text").empty());
}

TEST_F(QwenTranscriberTest, AnAlignerThatCannotHelpLeavesOneSegment) {
    const TranscriptionSegment whole{0.0, 3.0, "Hello", std::nullopt, std::nullopt, std::nullopt};
    {
        SCOPED_TRACE("the aligner's repository is missing");
        ScopedQwenCache ownCache;
        TinyQwenHubs noAligner(kModel, kAligner, false);
        auto withoutAligner = std::make_shared<TinyModelSource>(noAligner);
        QwenTranscriber qwen(kModel, true, kAligner, withoutAligner);
        for (int run = 1; run <= 2; ++run) {
            const auto result = qwen.transcribe(threeSeconds(), "en", {});
            EXPECT_EQ(result.segments, std::vector<TranscriptionSegment>{whole});
            EXPECT_EQ(withoutAligner->alignerLoads, run) << "every transcription tries the aligner again";
        }
    }
    {
        SCOPED_TRACE("every alignment pass fails");
        source->alignerOverride = [] { return std::make_shared<BrokenAligner>(); };
        const LogLines log;
        const auto result = transcriber(true)->transcribe(threeSeconds(), "en", {});
        EXPECT_EQ(result.segments, std::vector<TranscriptionSegment>{whole});
        const auto failed = log.with("QwenTranscriber", "QwenTranscriber: alignment failed — one segment for the whole text");
        ASSERT_EQ(failed.size(), 1u);
        EXPECT_EQ(LogLines::value(failed[0], "error"), "alignment pass failed");
    }
}
