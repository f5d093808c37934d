#include "QuillaryQwen/FallbackTranscriber.hpp"

#include <gtest/gtest.h>

#include "Platform/Concurrency/Cancellation.hpp"
#include "QuillaryCore/Pipeline/PipelineError.hpp"
#include "QuillaryQwen/QwenTranscriber.hpp"
#include "tests/QuillaryQwen/FakeTranscriber.hpp"
#include "tests/TestSupport/LogLines.hpp"
#include "tests/TestSupport/TempDir.hpp"

using namespace quillary;
using namespace quillary::qwen;
using quillary::qwen::testing::FakeTranscriber;
using testsupport::LogLines;

namespace {

constexpr const char* kFallbackWarning = "Primary transcription engine failed — falling back to Whisper";

struct Chain {
    std::shared_ptr<FakeTranscriber> primary = std::make_shared<FakeTranscriber>("primary");
    std::shared_ptr<FakeTranscriber> fallback = std::make_shared<FakeTranscriber>("fallback");
    FallbackTranscriber transcriber{primary, fallback};
};

FakeTranscriber::Behaviour failing(std::exception_ptr error) {
    return [error](const Transcriber::Progress&, std::stop_token) -> TranscriptionResult { std::rethrow_exception(error); };
}

}  // namespace

TEST(FallbackTranscriberTest, AFailedPrimaryHandsThisAndEveryLaterEpisodeToTheFallback) {
    Chain chain;
    chain.primary->behaviour = failing(std::make_exception_ptr(std::runtime_error("model too large for this machine")));
    std::vector<double> reported;
    chain.fallback->behaviour = [](const Transcriber::Progress& progress, std::stop_token) {
        progress(0.25);
        return TranscriptionResult{"fallback", {}, std::nullopt, std::nullopt};
    };
    const LogLines log;
    const TranscriptionContext context{"A prompt", {"Quillary"}, "de"};

    auto first = chain.transcriber.transcribe("/media/one.mp3", "de", context,
                                              [&](double fraction) { reported.push_back(fraction); }, {});
    auto second = chain.transcriber.transcribe("/media/two.mp3", "fr", std::stop_token{});

    EXPECT_EQ(first.text, "fallback");
    EXPECT_EQ(second.text, "fallback");
    EXPECT_EQ(reported, std::vector<double>{0.25}) << "the fallback's own progress, unchanged";
    ASSERT_EQ(chain.primary->calls().size(), 1u);
    const auto fallbackCalls = chain.fallback->calls();
    ASSERT_EQ(fallbackCalls.size(), 2u);
    EXPECT_EQ(fallbackCalls[0].audioURL, "/media/one.mp3");
    EXPECT_EQ(fallbackCalls[0].language, "de");
    ASSERT_TRUE(fallbackCalls[0].context);
    EXPECT_EQ(fallbackCalls[0].context->prompt, "A prompt");
    EXPECT_EQ(fallbackCalls[1].audioURL, "/media/two.mp3");
    EXPECT_EQ(fallbackCalls[1].language, "fr");
    EXPECT_FALSE(fallbackCalls[1].context);
    const auto warnings = log.with("Transcriber", kFallbackWarning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].level, LogLevel::warn);
    EXPECT_EQ(LogLines::value(warnings[0], "error"), "model too large for this machine");
}

TEST(FallbackTranscriberTest, ASuccessfulPrimaryKeepsTheFallbackIdle) {
    Chain chain;
    EXPECT_EQ(chain.transcriber.transcribe("/media/one.mp3", "en", std::stop_token{}).text, "primary");
    EXPECT_EQ(chain.transcriber.transcribe("/media/two.mp3", "en", [](double) {}, {}).text, "primary");
    EXPECT_EQ(chain.primary->calls().size(), 2u);
    EXPECT_TRUE(chain.fallback->calls().empty());
}

TEST(FallbackTranscriberTest, ACancelledRunLeavesThePrimaryInUse) {
    struct Case {
        const char* name;
        std::exception_ptr error;
        bool stopRequested;
    };
    const Case cases[] = {
        {"cancelled error", std::make_exception_ptr(platform::concurrency::CancelledError()), false},
        {"pipeline cancellation", std::make_exception_ptr(PipelineError::cancelled("stopped")), false},
        {"other error after a stop request", std::make_exception_ptr(std::runtime_error("interrupted read")), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Chain chain;
        chain.primary->behaviour = failing(c.error);
        const LogLines log;
        std::stop_source stop;
        if (c.stopRequested) stop.request_stop();

        EXPECT_THROW(chain.transcriber.transcribe("/media/one.mp3", "en", std::nullopt, {}, stop.get_token()),
                     platform::concurrency::CancelledError);
        EXPECT_FALSE(chain.transcriber.primaryDisabled());
        EXPECT_TRUE(chain.fallback->calls().empty());
        EXPECT_TRUE(log.with("Transcriber", kFallbackWarning).empty());

        chain.primary->behaviour = nullptr;
        EXPECT_EQ(chain.transcriber.transcribe("/media/two.mp3", "en", std::stop_token{}).text, "primary");
    }
}

TEST(FallbackTranscriberTest, AFallbackErrorReachesTheCaller) {
    Chain chain;
    chain.primary->behaviour = failing(std::make_exception_ptr(std::runtime_error("primary broke")));
    chain.fallback->behaviour = failing(std::make_exception_ptr(PipelineError::transient("fallback broke")));
    try {
        chain.transcriber.transcribe("/media/one.mp3", "en", std::stop_token{});
        FAIL() << "the fallback's error was swallowed";
    } catch (const PipelineError& error) {
        EXPECT_EQ(error.message(), "fallback broke");
    }
    EXPECT_TRUE(chain.transcriber.primaryDisabled());
}

TEST(FallbackTranscriberTest, WarmthIsThePrimarysUntilItFailsThenTheFallbacks) {
    Chain chain;
    chain.primary->warm = true;
    chain.fallback->warm = false;
    EXPECT_TRUE(chain.transcriber.isWarm());

    chain.primary->behaviour = failing(std::make_exception_ptr(std::runtime_error("broke")));
    chain.transcriber.transcribe("/media/one.mp3", "en", std::stop_token{});
    EXPECT_FALSE(chain.transcriber.isWarm());
    chain.fallback->warm = true;
    EXPECT_TRUE(chain.transcriber.isWarm());
}

TEST(FallbackTranscriberTest, QwenThatCannotReadTheAudioGivesWayToTheFallback) {
    testsupport::TempDir folder;
    testsupport::writeFile(folder / "episode.mp3", "not audio at all");
    auto qwen = std::make_shared<QwenTranscriber>("Brennholt/Qwen3-ASR-0.6B-MLX-8bit", true,
                                                  "Brennholt/Qwen3-ForcedAligner-0.6B-4bit");
    auto fallback = std::make_shared<FakeTranscriber>("fallback");
    FallbackTranscriber chain(qwen, fallback);
    EXPECT_EQ(chain.transcribe(folder / "episode.mp3", "en", std::stop_token{}).text, "fallback");
    EXPECT_TRUE(chain.primaryDisabled());
    EXPECT_FALSE(qwen->isWarm());
}
