#include "QuillaryCore/Transcription/NoSpeechDetector.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

using namespace quillary;

namespace {

TranscriptionResult resultWithText(std::string text, std::vector<std::optional<double>> probabilities = {}) {
    TranscriptionResult result{std::move(text), {}, std::nullopt, std::nullopt};
    for (auto p : probabilities) result.segments.push_back(TranscriptionSegment{0, 1, "x", p, std::nullopt, std::nullopt});
    return result;
}

std::string repeated(const std::string& word, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += (i ? " " : "") + word;
    return text;
}

std::string distinctWords(int distinct, int total) {
    std::string text;
    for (int i = 0; i < total; ++i) text += (i ? " w" : "w") + std::to_string(i % distinct);
    return text;
}

}  // namespace

TEST(NoSpeechDetector, ThresholdsAtTheirEdges) {
    struct Case {
        std::string name;
        TranscriptionResult result;
        std::optional<double> duration;
        std::optional<std::string> reason;
    };
    const std::string speech = "hello there this is speech";
    const Case cases[] = {
        {"blank text", resultWithText(" \n\t\u00A0", {0.99}), 600, "No speech detected \u2014 transcript is empty"},
        {"mean exactly 0.6", resultWithText(speech, {0.5, 0.7}), std::nullopt, std::nullopt},
        {"mean 0.61", resultWithText(speech, {0.61}), std::nullopt,
         "No speech detected \u2014 likely music/instrumental (noSpeechProb 0.61)"},
        {"mean wins over rate", resultWithText("a", {0.9, std::nullopt}), 6000,
         "No speech detected \u2014 likely music/instrumental (noSpeechProb 0.90)"},
        {"no probabilities, 59.9 s", resultWithText("one", {std::nullopt}), 59.9, std::nullopt},
        {"no duration", resultWithText("one"), std::nullopt, std::nullopt},
        {"60 s with 2 words", resultWithText("one two"), 60,
         "No speech detected \u2014 very low word rate (2.0 wpm)"},
        {"60 s with 3 words", resultWithText("one two three"), 60, std::nullopt},
        {"infinite duration", resultWithText("one two three"), std::numeric_limits<double>::infinity(),
         "No speech detected \u2014 very low word rate (0.0 wpm)"},
        {"29 repetitions", resultWithText(repeated("la", 29)), std::nullopt, std::nullopt},
        {"30 repetitions", resultWithText(repeated("la", 30)), std::nullopt,
         "No speech detected \u2014 Whisper looping (unique-word ratio 0.03)"},
        {"ratio exactly 0.2", resultWithText(distinctWords(6, 30)), std::nullopt, std::nullopt},
        {"ratio below 0.2", resultWithText(distinctWords(5, 30)), std::nullopt,
         "No speech detected \u2014 Whisper looping (unique-word ratio 0.17)"},
        {"case folds to one word", resultWithText(repeated("La LA la", 10)), std::nullopt,
         "No speech detected \u2014 Whisper looping (unique-word ratio 0.03)"},
    };
    for (const auto& c : cases) {
        NoSpeechVerdict verdict = NoSpeechDetector::classify(c.result, c.duration);
        EXPECT_EQ(verdict, (NoSpeechVerdict{c.reason.has_value(), c.reason})) << c.name;
    }
}

TEST(NoSpeechDetector, PunctuationMakesADifferentWord) {
    // 15 × "la," + 15 × "la" = 30 words, 2 distinct: ratio 0.07.
    std::string text = repeated("la,", 15) + " " + repeated("la", 15);
    EXPECT_EQ(NoSpeechDetector::classify(resultWithText(text), std::nullopt).reason,
              "No speech detected \u2014 Whisper looping (unique-word ratio 0.07)");
}
