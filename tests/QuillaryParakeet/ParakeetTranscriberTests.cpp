#include "QuillaryParakeet/ParakeetTranscriber.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Platform/Concurrency/Cancellation.hpp"
#include "Platform/Unicode/Whitespace.hpp"
#include "QuillaryCore/Diagnostics/LogStore.hpp"
#include "QuillaryParakeet/ParakeetCueGrouping.hpp"
#include "QuillaryParakeet/ParakeetWordAssembly.hpp"
#include "tests/QuillaryParakeet/ParakeetTestSupport.hpp"
#include "tests/TestSupport/LogLines.hpp"
#include "tests/TestSupport/TempDir.hpp"
#include "tests/TidewaterAudio/Shared/AudioTestSupport.hpp"

namespace {

namespace fs = std::filesystem;
using quillary::TimeoutError;
using quillary::TranscriptionResult;
using quillary::TranscriptionSegment;
using quillary::parakeet::ParakeetTranscriber;
using testing::ElementsAre;
using tidewater::Language;

const char* const kTag = "tdt-0.6b-v3";

// Progress reports of one caller, safe from the load thread.
class Recorder {
public:
    ParakeetTranscriber::Progress callback() {
        return [this](double value) {
            std::lock_guard guard(lock_);
            if (values_.empty() || values_.back() != value) values_.push_back(value);
        };
    }
    std::vector<double> values() const {
        std::lock_guard guard(lock_);
        return values_;
    }

private:
    mutable std::mutex lock_;
    std::vector<double> values_;
};

// A loader that keeps its load open, reporting half way, until every caller
// a test starts is waiting on it, then ends as the test asks.
class GatedLoader {
public:
    enum class Ending { load, waitForTheTimeOut, fail };

    explicit GatedLoader(Ending ending = Ending::load) : ending_(ending) {}

    ParakeetTranscriber::ManagerLoader loader() {
        return [this](const std::function<void(double)>& progress, std::stop_token stop) {
            ++loads;
            while (!opened_) {
                progress(0.5);
                std::this_thread::yield();
            }
            if (ending_ == Ending::fail) throw std::runtime_error("the disk went away");
            if (ending_ == Ending::waitForTheTimeOut) {
                std::mutex lock;
                std::condition_variable_any never;
                std::unique_lock guard(lock);
                never.wait(guard, stop, [] { return false; });
                throw platform::concurrency::CancelledError();
            }
            return ParakeetTranscriber::standardLoader()(progress, stop);
        };
    }

    // A caller's progress; the half-way report shows it waits on the load.
    ParakeetTranscriber::Progress caller() {
        const std::size_t index = heard_.size();
        heard_.push_back(false);
        return [this, index](double value) {
            if (value > 0.29 && value < 0.31) {
                std::lock_guard guard(lock_);
                heard_[index] = true;
                changed_.notify_all();
            }
        };
    }

    void waitUntilAllWait() {
        std::unique_lock guard(lock_);
        changed_.wait(guard, [&] { return std::all_of(heard_.begin(), heard_.end(), [](bool b) { return b; }); });
    }
    void open() { opened_ = true; }
    void openOnceAllWait() {
        waitUntilAllWait();
        open();
    }

    std::atomic<int> loads = 0;

private:
    Ending ending_;
    std::atomic<bool> opened_ = false;
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<bool> heard_;
};

class ParakeetTranscriberTest : public testing::Test {
protected:
    ParakeetTranscriberTest() {
        parakeettests::installedModels();
        quillary::LogStore::shared().clear();
        speech_ = audiotests::makeSpeech(files.path());
    }

    // What the toolkit itself makes of the file.
    tidewater::ASRResult reference(const fs::path& audio, std::optional<Language> language) {
        tidewater::AsrManager manager(tidewater::ASRConfig::defaultConfig(), parakeettests::installedModels());
        tidewater::TdtDecoderState state(2);
        return manager.transcribe(audio, state, language);
    }

    fs::path speech_;
    testsupport::TempDir files;
};

TEST_F(ParakeetTranscriberTest, TranscribesAsTheToolkitDoesOnTheAdaptersScale) {
    ParakeetTranscriber transcriber(kTag);
    EXPECT_FALSE(transcriber.isWarm());
    Recorder progress;
    const TranscriptionResult result = transcriber.transcribe(speech_, std::string("PT-br "), progress.callback(), {});

    const tidewater::ASRResult expected = reference(speech_, Language::portuguese);
    const std::string text = platform::unicode::trimmingWhitespaceAndNewlines(expected.text);
    ASSERT_FALSE(text.empty()) << "the random-weight model said nothing";
    EXPECT_EQ(result.text, text);
    EXPECT_EQ(result.segments, ParakeetTranscriber::segments(text, *expected.tokenTimings, expected.duration));
    EXPECT_EQ(result.language, "PT-br ");
    EXPECT_EQ(result.origin, quillary::TranscriptOrigin::asr("parakeet", kTag, false));
    EXPECT_EQ(transcriber.lastConfidence(), static_cast<double>(expected.confidence));
    EXPECT_TRUE(transcriber.isWarm());

    const std::vector<double> values = progress.values();
    ASSERT_GE(values.size(), 5u);
    EXPECT_EQ(values.front(), 0.05);
    EXPECT_THAT(std::vector(values.end() - 3, values.end()), ElementsAre(0.6, 0.98, 1.0));
    for (std::size_t i = 1; i + 3 < values.size(); ++i) {
        EXPECT_GE(values[i], 0.05);
        EXPECT_LE(values[i], 0.55);
    }
    EXPECT_EQ(values[values.size() - 4], 0.55) << "a finished load reports its end";

    const auto lines = testsupport::logLines("ParakeetTranscriber");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].message, "ParakeetTranscriber: model loaded");
    EXPECT_EQ(lines[0].context[0], std::make_pair(std::string("version"), std::string("v3")));
    EXPECT_EQ(lines[0].context[1].second, "none (M-3 upstream-blocked)");
    EXPECT_EQ(lines[0].context[2].first, "seconds");

    // Warm, the next run loads nothing and goes straight to recognition.
    Recorder second;
    EXPECT_EQ(transcriber.transcribe(speech_, std::nullopt, second.callback(), {}).text,
              platform::unicode::trimmingWhitespaceAndNewlines(reference(speech_, std::nullopt).text));
    EXPECT_THAT(second.values(), ElementsAre(0.05, 0.6, 0.98, 1.0));
}

TEST_F(ParakeetTranscriberTest, EmptyAndTooShortAudioGiveAnEmptyResult) {
    GatedLoader counted;
    counted.openOnceAllWait();
    ParakeetTranscriber transcriber(kTag, counted.loader());
    Recorder progress;
    const TranscriptionResult empty = transcriber.transcribe(
        parakeettests::writeWAV(files / "empty.wav", {}), std::string("de"), progress.callback(), {});
    EXPECT_EQ(empty, (TranscriptionResult{"", {}, "de", quillary::TranscriptOrigin::asr("parakeet", kTag, false)}));
    EXPECT_EQ(counted.loads, 0) << "an empty file never loads the model";
    EXPECT_THAT(progress.values(), ElementsAre(1.0));

    transcriber.transcribe(speech_, std::nullopt, {});
    ASSERT_TRUE(transcriber.lastConfidence());
    const TranscriptionResult brief =
        transcriber.transcribe(parakeettests::writeWAV(files / "brief.wav", parakeettests::tone(0.2)), std::nullopt, {});
    EXPECT_EQ(brief.text, "");
    EXPECT_TRUE(brief.segments.empty());
    EXPECT_EQ(transcriber.lastConfidence(), std::nullopt);
    EXPECT_EQ(counted.loads, 1);
}

TEST_F(ParakeetTranscriberTest, AnUnreadableFileFailsAndKeepsTheLastConfidence) {
    ParakeetTranscriber transcriber(kTag);
    transcriber.transcribe(speech_, std::nullopt, {});
    const auto confidence = transcriber.lastConfidence();
    ASSERT_TRUE(confidence);
    testsupport::writeFile(files / "noise.wav", "not audio at all");
    EXPECT_THROW(transcriber.transcribe(files / "noise.wav", std::nullopt, {}), std::exception);
    EXPECT_THROW(transcriber.transcribe(files / "missing.wav", std::nullopt, {}), std::exception);
    EXPECT_EQ(transcriber.lastConfidence(), confidence);
}

TEST_F(ParakeetTranscriberTest, TheConfidenceBelongsToTheThreadsOwnRun) {
    ParakeetTranscriber transcriber(kTag);
    transcriber.transcribe(speech_, std::nullopt, {});
    EXPECT_TRUE(transcriber.lastConfidence());
    std::async(std::launch::async, [&] {
        EXPECT_EQ(transcriber.lastConfidence(), std::nullopt);
        transcriber.transcribe(parakeettests::writeWAV(files / "brief.wav", parakeettests::tone(0.2)), std::nullopt, {});
    }).get();
    EXPECT_TRUE(transcriber.lastConfidence()) << "another thread's empty run is not this thread's";
    EXPECT_EQ(ParakeetTranscriber(kTag).lastConfidence(), std::nullopt);
}

TEST_F(ParakeetTranscriberTest, ThreeCallersShareOneLoad) {
    GatedLoader gate;
    ParakeetTranscriber transcriber(kTag, gate.loader());
    std::vector<std::future<TranscriptionResult>> runs;
    for (int i = 0; i < 3; ++i) {
        runs.push_back(std::async(std::launch::async, [&, progress = gate.caller()] {
            return transcriber.transcribe(speech_, std::nullopt, progress, {});
        }));
    }
    gate.openOnceAllWait();
    const TranscriptionResult first = runs[0].get();
    EXPECT_EQ(runs[1].get(), first);
    EXPECT_EQ(runs[2].get(), first);
    EXPECT_EQ(gate.loads, 1);
    EXPECT_EQ(testsupport::logLines("ParakeetTranscriber").size(), 1u);
}

struct FailedLoadCase {
    const char* name;
    GatedLoader::Ending ending;
    double timeoutSeconds;
};

// A manager over the models already loaded: a load that takes no time.
std::shared_ptr<tidewater::AsrManager> preloadedManager() {
    auto manager = std::make_shared<tidewater::AsrManager>(tidewater::ASRConfig::defaultConfig());
    manager->loadModels(parakeettests::installedModels());
    return manager;
}

class ParakeetFailedLoadTest : public ParakeetTranscriberTest, public testing::WithParamInterface<FailedLoadCase> {};

// Every waiter gets the load's outcome; the transcriber stays cold and the
// next call loads again.
TEST_P(ParakeetFailedLoadTest, EveryWaiterFailsAndTheNextCallLoadsAgain) {
    GatedLoader gate(GetParam().ending);
    std::atomic<int> loads = 0;
    const auto failing = gate.loader();
    ParakeetTranscriber transcriber(
        kTag,
        [&](const std::function<void(double)>& progress, std::stop_token stop) {
            return ++loads == 1 ? failing(progress, stop) : preloadedManager();
        },
        GetParam().timeoutSeconds);
    std::vector<std::future<TranscriptionResult>> runs;
    for (int i = 0; i < 3; ++i) {
        runs.push_back(std::async(std::launch::async, [&, progress = gate.caller()] {
            return transcriber.transcribe(speech_, std::nullopt, progress, {});
        }));
    }
    gate.openOnceAllWait();
    for (auto& run : runs) {
        if (GetParam().ending == GatedLoader::Ending::waitForTheTimeOut) {
            try {
                run.get();
                FAIL() << "a timed-out load gave a result";
            } catch (const TimeoutError& error) {
                EXPECT_EQ(error.seconds(), 1.0);
            }
        } else {
            EXPECT_THROW(
                try { run.get(); } catch (const std::runtime_error& error) {
                    EXPECT_STREQ(error.what(), "the disk went away");
                    throw;
                },
                std::runtime_error);
        }
    }
    EXPECT_FALSE(transcriber.isWarm());
    EXPECT_EQ(loads, 1);

    const auto lines = testsupport::logLines("ParakeetTranscriber");
    if (GetParam().ending == GatedLoader::Ending::waitForTheTimeOut) {
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, quillary::LogLevel::error);
        EXPECT_EQ(lines[0].message, "ParakeetTranscriber: model load TIMED OUT — requeue (transient)");
        EXPECT_EQ(lines[0].context[0], std::make_pair(std::string("version"), std::string("v3")));
        EXPECT_EQ(lines[0].context[1].first, "elapsedSec");
        EXPECT_EQ(lines[0].context[2], std::make_pair(std::string("timeoutSec"), std::string("1")));
    } else {
        EXPECT_TRUE(lines.empty());
    }

    EXPECT_FALSE(transcriber.transcribe(speech_, std::nullopt, {}).text.empty());
    EXPECT_EQ(loads, 2);
    EXPECT_TRUE(transcriber.isWarm());
}

INSTANTIATE_TEST_SUITE_P(Loads, ParakeetFailedLoadTest,
                         testing::Values(FailedLoadCase{"TimedOut", GatedLoader::Ending::waitForTheTimeOut, 1.0},
                                         FailedLoadCase{"Failed", GatedLoader::Ending::fail,
                                                        quillary::modelLoadTimeoutSeconds}),
                         [](const testing::TestParamInfo<FailedLoadCase>& info) { return std::string(info.param.name); });

TEST_F(ParakeetTranscriberTest, AStoppedWaiterLeavesTheLoadToTheOthers) {
    GatedLoader gate;
    ParakeetTranscriber transcriber(kTag, gate.loader());
    std::stop_source stop;
    auto stopped = std::async(std::launch::async, [&, progress = gate.caller()] {
        return transcriber.transcribe(speech_, std::nullopt, progress, stop.get_token());
    });
    auto kept = std::async(std::launch::async, [&, progress = gate.caller()] {
        return transcriber.transcribe(speech_, std::nullopt, progress, {});
    });
    // Both wait on the load; one gives up, the load goes on for the other.
    gate.waitUntilAllWait();
    stop.request_stop();
    EXPECT_THROW(stopped.get(), platform::concurrency::CancelledError);
    gate.open();
    EXPECT_FALSE(kept.get().text.empty());
    EXPECT_EQ(gate.loads, 1);
}

TEST_F(ParakeetTranscriberTest, ReleasingKeepsALoadRunningAndDropsALoadedModel) {
    GatedLoader gate;
    std::atomic<int> loads = 0;
    const auto gated = gate.loader();
    ParakeetTranscriber transcriber(kTag, [&](const std::function<void(double)>& progress, std::stop_token stop) {
        ++loads;
        return gated(progress, stop);
    });
    auto run = std::async(std::launch::async, [&, progress = gate.caller()] {
        return transcriber.transcribe(speech_, std::nullopt, progress, {});
    });
    gate.openOnceAllWait();
    transcriber.releaseModel();
    run.get();
    EXPECT_TRUE(transcriber.isWarm()) << "a release during the load changed it";
    transcriber.releaseModel();
    EXPECT_FALSE(transcriber.isWarm());
    transcriber.releaseModel();
    const auto lines = testsupport::logLines("ParakeetTranscriber");
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const auto& line) {
                                return line.message ==
                                       "ParakeetTranscriber: model released (freeing memory before a fallback engine "
                                       "loads)";
                            }),
              1);
    transcriber.transcribe(speech_, std::nullopt, {});
    EXPECT_EQ(loads, 2);
}

TEST_F(ParakeetTranscriberTest, PrewarmFillsTheCacheButNoTranscriber) {
    Recorder progress;
    ParakeetTranscriber::prewarmModel(progress.callback());
    ASSERT_FALSE(progress.values().empty());
    EXPECT_EQ(progress.values().back(), 1.0);
    const auto lines = testsupport::logLines("ParakeetTranscriber");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].message, "ParakeetTranscriber: pre-downloading model (Setup)");
    EXPECT_EQ(lines[1].message, "ParakeetTranscriber: model pre-download complete");
    EXPECT_EQ(lines[1].context[0], std::make_pair(std::string("version"), std::string("v3")));
    EXPECT_FALSE(ParakeetTranscriber(kTag).isWarm());
}

struct HintCase {
    std::optional<std::string> code;
    std::optional<Language> hint;
};

class ParakeetLanguageHintTest : public testing::TestWithParam<HintCase> {};

TEST_P(ParakeetLanguageHintTest, CodesBecomeToolkitHints) {
    EXPECT_EQ(ParakeetTranscriber::tidewaterLanguage(GetParam().code), GetParam().hint);
}

INSTANTIATE_TEST_SUITE_P(Codes, ParakeetLanguageHintTest,
                         testing::Values(HintCase{"PT-br ", Language::portuguese}, HintCase{"en-US", Language::english},
                                         HintCase{"--de-", Language::german}, HintCase{"bs", Language::bosnian},
                                         HintCase{"zz", std::nullopt}, HintCase{"   ", std::nullopt},
                                         HintCase{"-", std::nullopt}, HintCase{std::nullopt, std::nullopt},
                                         HintCase{"ja", std::nullopt}));

TEST(ParakeetSegmentsTest, TimedWordsElseOneSegmentOfTheWholeText) {
    const std::vector<tidewater::TokenTiming> timed{{"▁Hi.", 0, 0.5, 0.9, 1}, {"▁there", 0, 1.0, 1.4, 1}};
    EXPECT_EQ(ParakeetTranscriber::segments("Hi. there", timed, 3.0),
              (std::vector<TranscriptionSegment>{{0.5, 0.9, "Hi.", {}, {}, {}}, {1.0, 1.4, "there", {}, {}, {}}}));
    const TranscriptionSegment whole{0, 3.0, "Hi there", {}, {}, {}};
    EXPECT_EQ(ParakeetTranscriber::segments("Hi there", {}, 3.0), std::vector{whole});
    EXPECT_EQ(ParakeetTranscriber::segments("Hi there", {{"<unk>", 0, 0.5, 0.9, 1}}, 3.0), std::vector{whole});
    EXPECT_EQ(ParakeetTranscriber::segments("Hi there", {{"▁Hi", 0, 1.0, 1.005, 1}}, 3.0), std::vector{whole});
    EXPECT_TRUE(ParakeetTranscriber::segments("", timed, 3.0).empty());
}

}  // namespace
