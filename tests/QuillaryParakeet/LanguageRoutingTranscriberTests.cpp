#include "QuillaryParakeet/LanguageRoutingTranscriber.hpp"

#include <cmath>
#include <limits>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Platform/Concurrency/Cancellation.hpp"
#include "QuillaryCore/Diagnostics/LogStore.hpp"
#include "QuillaryParakeet/ParakeetTranscriber.hpp"
#include "tests/QuillaryParakeet/ParakeetTestSupport.hpp"
#include "tests/QuillaryParakeet/ScriptedTranscriber.hpp"
#include "tests/TestSupport/LogLines.hpp"
#include "tests/TestSupport/TempDir.hpp"
#include "tests/TidewaterAudio/Shared/AudioTestSupport.hpp"

namespace {

using parakeettests::ScriptedTranscriber;
using quillary::LogContext;
using quillary::TranscriptionContext;
using quillary::TranscriptionResult;
using quillary::parakeet::LanguageRoutingTranscriber;
using quillary::parakeet::RouteDecision;
using testing::ElementsAre;

const std::string kGerman = "Heute sprechen wir über Flüsse und ihre Städte am Rhein";

struct RouteCase {
    std::optional<std::string> code;
    RouteDecision decision;
};

class RouteTest : public testing::TestWithParam<RouteCase> {};

TEST_P(RouteTest, ParakeetOnlyForItsLanguages) {
    EXPECT_EQ(LanguageRoutingTranscriber::route(GetParam().code), GetParam().decision);
}

INSTANTIATE_TEST_SUITE_P(Codes, RouteTest,
                         testing::Values(RouteCase{"de-AT", RouteDecision::parakeetThenVerify},
                                         RouteCase{"EN", RouteDecision::parakeetThenVerify},
                                         RouteCase{std::nullopt, RouteDecision::parakeetThenVerify},
                                         RouteCase{"", RouteDecision::parakeetThenVerify},
                                         RouteCase{"ja", RouteDecision::whisperDirect},
                                         RouteCase{"bs", RouteDecision::whisperDirect},
                                         RouteCase{"   ", RouteDecision::whisperDirect},
                                         RouteCase{"-", RouteDecision::whisperDirect}));

class LanguageRoutingTranscriberTest : public testing::Test {
protected:
    LanguageRoutingTranscriberTest() { quillary::LogStore::shared().clear(); }

    LanguageRoutingTranscriber router(std::optional<double> confidence = 0.9,
                                      std::map<std::string, double> hypotheses = {{"de", 0.9}}) {
        return LanguageRoutingTranscriber(
            parakeet, whisper, LanguageRoutingTranscriber::defaultMinConfidence,
            [this, confidence] {
                ++confidenceQuestions;
                return confidence;
            },
            [hypotheses](const std::string&, std::size_t) { return hypotheses; });
    }

    TranscriptionResult run(LanguageRoutingTranscriber& routing, const std::optional<std::string>& language) {
        return routing.transcribe("episode.wav", language, context, {}, {});
    }

    std::shared_ptr<ScriptedTranscriber> parakeet = std::make_shared<ScriptedTranscriber>(kGerman);
    std::shared_ptr<ScriptedTranscriber> whisper = std::make_shared<ScriptedTranscriber>("from the backup");
    TranscriptionContext context{"A prompt", {"Rhein"}, "de"};
    int confidenceQuestions = 0;
};

TEST_F(LanguageRoutingTranscriberTest, LanguagesParakeetLacksGoStraightToTheBackup) {
    auto routing = router();
    for (const std::string code : {"ja", "   "}) {
        EXPECT_EQ(run(routing, code).text, "from the backup");
    }
    EXPECT_TRUE(parakeet->languages.empty());
    EXPECT_THAT(whisper->languages, ElementsAre("ja", "   "));
    EXPECT_THAT(whisper->contexts, ElementsAre(context, context));
    const auto lines = testsupport::logLines("Transcriber");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].message, "Language ja ∉ Parakeet-25 → Whisper");
    EXPECT_EQ(lines[0].context, (LogContext{{"lang", "ja"}}));
}

TEST_F(LanguageRoutingTranscriberTest, WithoutAnExpectedLanguageParakeetIsTakenUnchecked) {
    auto routing = router(0.01, {{"en", 1.0}});
    for (const std::optional<std::string>& code : {std::optional<std::string>(), std::optional<std::string>("")}) {
        EXPECT_EQ(run(routing, code).text, kGerman);
    }
    EXPECT_TRUE(whisper->languages.empty());
    EXPECT_EQ(confidenceQuestions, 0);
    EXPECT_THAT(parakeet->contexts, ElementsAre(context, context));
}

TEST_F(LanguageRoutingTranscriberTest, AVerifiedRunIsKeptAndParakeetStaysLoaded) {
    auto routing = router();
    EXPECT_EQ(run(routing, "de-AT").text, kGerman);
    EXPECT_THAT(parakeet->languages, ElementsAre("de-AT"));
    EXPECT_TRUE(whisper->languages.empty());
    EXPECT_EQ(confidenceQuestions, 1);
    EXPECT_TRUE(testsupport::logLines("Transcriber").empty());
}

struct VerificationCase {
    const char* name;
    std::optional<double> confidence;
    std::map<std::string, double> hypotheses;
    bool kept;
    const char* langOK;
    const char* confOK;
};

class VerificationTest : public LanguageRoutingTranscriberTest, public testing::WithParamInterface<VerificationCase> {};

// A failed check runs the backup without a language and keeps Parakeet's model.
TEST_P(VerificationTest, ConfidenceAndLanguageDecide) {
    auto routing = router(GetParam().confidence, GetParam().hypotheses);
    const TranscriptionResult result = run(routing, "de");
    EXPECT_EQ(parakeet->releases, 0);
    if (GetParam().kept) {
        EXPECT_EQ(result.text, kGerman);
        EXPECT_TRUE(whisper->languages.empty());
        return;
    }
    EXPECT_EQ(result.text, "from the backup");
    EXPECT_THAT(whisper->languages, ElementsAre(std::nullopt));
    EXPECT_THAT(whisper->contexts, ElementsAre(context));
    const auto lines = testsupport::logLines("Transcriber");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].message, "Parakeet output failed verification → re-run Whisper (auto-detect)");
    EXPECT_EQ(lines[0].context,
              (LogContext{{"expected", "de"}, {"langOK", GetParam().langOK}, {"confOK", GetParam().confOK}}));
}

INSTANTIATE_TEST_SUITE_P(
    Checks, VerificationTest,
    testing::Values(
        VerificationCase{"ExactlyTheLowestConfidence", 0.55, {{"de", 0.9}}, true, "", ""},
        VerificationCase{"NoConfidence", std::nullopt, {{"de", 0.9}}, true, "", ""},
        VerificationCase{"JustBelow", 0.549, {{"de", 0.9}}, false, "true", "false"},
        VerificationCase{"ConfidenceNotANumber", std::numeric_limits<double>::quiet_NaN(), {{"de", 0.9}}, false, "true",
                         "false"},
        VerificationCase{"AnotherLanguage", 0.9, {{"en", 0.9}}, false, "false", "true"},
        VerificationCase{"BothFail", 0.1, {{"en", 0.9}}, false, "false", "false"}),
    [](const testing::TestParamInfo<VerificationCase>& info) { return std::string(info.param.name); });

TEST_F(LanguageRoutingTranscriberTest, WithoutAProviderOrRecognizerOnlyTheOtherCheckCounts) {
    LanguageRoutingTranscriber unchecked(parakeet, whisper);
    EXPECT_EQ(run(unchecked, "de").text, kGerman);
    LanguageRoutingTranscriber languageOnly(parakeet, whisper, 0.55, {},
                                            [](const std::string&, std::size_t) -> std::map<std::string, double> {
                                                return {{"fr", 0.9}};
                                            });
    EXPECT_EQ(run(languageOnly, "de").text, "from the backup");
}

TEST_F(LanguageRoutingTranscriberTest, AParakeetErrorRunsTheBackupWithTheCallersLanguage) {
    parakeet = std::make_shared<ScriptedTranscriber>("", [](const auto&, std::stop_token) -> TranscriptionResult {
        throw std::runtime_error("the decoder broke");
    });
    auto routing = router();
    EXPECT_EQ(run(routing, "de").text, "from the backup");
    EXPECT_THAT(whisper->languages, ElementsAre("de"));
    EXPECT_EQ(parakeet->releases, 0);
    EXPECT_EQ(confidenceQuestions, 0);
    const auto lines = testsupport::logLines("Transcriber");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, quillary::LogLevel::warn);
    EXPECT_EQ(lines[0].message, "Parakeet failed → Whisper");
    EXPECT_EQ(lines[0].context, (LogContext{{"error", "the decoder broke"}}));

    whisper = std::make_shared<ScriptedTranscriber>("", [](const auto&, std::stop_token) -> TranscriptionResult {
        throw std::runtime_error("the backup broke too");
    });
    auto failing = router();
    EXPECT_THROW(run(failing, "de"), std::runtime_error);
}

TEST_F(LanguageRoutingTranscriberTest, AStopNeverBecomesABackupRun) {
    std::stop_source stop;
    parakeet = std::make_shared<ScriptedTranscriber>("", [&](const auto&, std::stop_token) -> TranscriptionResult {
        stop.request_stop();
        throw std::runtime_error("interrupted");
    });
    auto routing = router();
    EXPECT_THROW(routing.transcribe("episode.wav", "de", context, {}, stop.get_token()),
                 platform::concurrency::CancelledError);

    parakeet = std::make_shared<ScriptedTranscriber>("", [](const auto&, std::stop_token) -> TranscriptionResult {
        throw platform::concurrency::CancelledError();
    });
    auto cancelled = router();
    EXPECT_THROW(run(cancelled, "de"), platform::concurrency::CancelledError);

    // A stop that arrives while Parakeet's output is checked.
    std::stop_source late;
    parakeet = std::make_shared<ScriptedTranscriber>(kGerman, [&](const auto&, std::stop_token) {
        late.request_stop();
        return TranscriptionResult{kGerman, {}, "de", std::nullopt};
    });
    auto failedCheck = router(0.1);
    EXPECT_THROW(failedCheck.transcribe("episode.wav", "de", context, {}, late.get_token()),
                 platform::concurrency::CancelledError);
    EXPECT_TRUE(whisper->languages.empty());
}

TEST_F(LanguageRoutingTranscriberTest, ProgressNeverFallsWhenTheBackupStarts) {
    parakeet = std::make_shared<ScriptedTranscriber>(kGerman, [](const auto& progress, std::stop_token) {
        for (double value : {0.05, 0.4, std::nan(""), 0.7, 0.6}) progress(value);
        return TranscriptionResult{kGerman, {}, "de", std::nullopt};
    });
    whisper = std::make_shared<ScriptedTranscriber>("", [](const auto& progress, std::stop_token) {
        for (double value : {0.0, 0.5, 0.8, 1.0}) progress(value);
        return TranscriptionResult{"from the backup", {}, "en", std::nullopt};
    });
    auto routing = router(0.1);
    std::vector<double> seen;
    routing.transcribe("episode.wav", "de", context, [&](double value) { seen.push_back(value); }, {});
    EXPECT_THAT(seen, ElementsAre(0.05, 0.4, 0.4, 0.7, 0.7, 0.7, 0.7, 0.8, 1.0));
}

TEST_F(LanguageRoutingTranscriberTest, WarmOnlyWhenBothEnginesAre) {
    auto routing = router();
    for (const auto& [parakeetWarm, whisperWarm] : {std::pair{true, true}, {true, false}, {false, true}, {false, false}}) {
        parakeet->warm = parakeetWarm;
        whisper->warm = whisperWarm;
        EXPECT_EQ(routing.isWarm(), parakeetWarm && whisperWarm);
    }
    EXPECT_EQ(parakeet->warmQuestions, 4);
    EXPECT_EQ(whisper->warmQuestions, 4) << "both engines are asked";
}

// The real Parakeet transcriber with the provider the queue controller
// gives: the check reads the confidence of the run just made.
TEST(LanguageRoutingWithParakeetTest, TheProviderReadsTheRunsOwnConfidence) {
    parakeettests::installedModels();
    const testsupport::TempDir files;
    const auto speech = audiotests::makeSpeech(files.path());
    const auto real = std::make_shared<quillary::parakeet::ParakeetTranscriber>("tdt-0.6b-v3");
    const auto backup = std::make_shared<ScriptedTranscriber>("from the backup");
    const auto provider = [real] { return real->lastConfidence(); };
    const TranscriptionResult alone = real->transcribe(speech, std::nullopt, {});
    const double confidence = *real->lastConfidence();

    // The random model's words are no language: only the confidence is checked here.
    LanguageRoutingTranscriber enough(real, backup, confidence, provider, {});
    EXPECT_EQ(enough.transcribe(speech, "en", {}).text, alone.text);
    LanguageRoutingTranscriber tooLittle(real, backup, std::nextafter(confidence, 2.0), provider, {});
    EXPECT_EQ(tooLittle.transcribe(speech, "en", {}).text, "from the backup");
    EXPECT_TRUE(real->isWarm()) << "a failed check keeps Parakeet loaded";
}

}  // namespace
