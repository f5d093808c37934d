#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HollowfenCore/Logging/Logging.hpp"
#include "Susurrant/Utilities/Signposter.hpp"
#include "Susurrant/Utilities/WhisperError.hpp"

namespace susurrant {
namespace {

using hollowfen::Logging;

TEST(WhisperErrorTest, EqualityGoesByCaseAndMessage) {
    auto samples = WhisperError::transcriptionFailed("Audio samples are nil");
    EXPECT_EQ(samples, WhisperError::transcriptionFailed("Audio samples are nil"));
    EXPECT_FALSE(samples == WhisperError::decodingFailed("Audio samples are nil"));
    EXPECT_FALSE(samples == WhisperError::transcriptionFailed("Mel output is nil"));
    // Canonically equivalent texts: é precomposed and e with a combining accent.
    EXPECT_EQ(WhisperError::loadAudioFailed("caf\xC3\xA9"), WhisperError::loadAudioFailed("cafe\xCC\x81"));
}

TEST(WhisperErrorTest, DescriptionIsTheMessageAndLogsEachRead) {
    std::vector<std::string> lines;
    Logging::updateLogLevel(Logging::LogLevel::error);
    Logging::updateCallback([&](const std::string& line) { lines.push_back(line); });
    auto error = WhisperError::modelsUnavailable("Models are unavailable");
    EXPECT_EQ(error.errorDescription(), "Models are unavailable");
    EXPECT_EQ(error.errorDescription(), "Models are unavailable");
    EXPECT_EQ(std::string(error.what()), "Models are unavailable");
    EXPECT_EQ(WhisperError::initializationError("").errorDescription(), "");
    Logging::updateLogLevel(Logging::LogLevel::none);
    Logging::updateCallback(nullptr);
    EXPECT_EQ(lines, (std::vector<std::string>{"Models are unavailable", "Models are unavailable", ""}));
}

TEST(SignposterTest, IntervalsAndASecondEnd) {
    EXPECT_STREQ(Signposter::subsystem, "com.hollowfen.susurrant");
    EXPECT_EQ(Signposter::featureExtractor().category(), "FeatureExtractor");
    EXPECT_EQ(Signposter::audioEncoding().category(), "AudioEncoding");
    EXPECT_EQ(&Signposter::transcribeTask(), &Signposter::transcribeTask());

    auto off = Signposter::beginSignpost("Decode", Signposter::transcribeTask());
    Signposter::endSignpost("Decode", off, Signposter::transcribeTask());
    EXPECT_FALSE(off.hasEnded());

    std::vector<SignpostEvent> events;
    Signposter::setRecorder([&](const SignpostEvent& event) { events.push_back(event); });
    auto interval = Signposter::beginSignpost("TranscribeAudio", Signposter::transcribeTask());
    Signposter::endSignpost("TranscribeAudio", interval, Signposter::transcribeTask());
    Signposter::endSignpost("TranscribeAudio", interval, Signposter::transcribeTask());
    Signposter::setRecorder(nullptr);

    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].type, SignpostEvent::Type::intervalBegin);
    EXPECT_EQ(events[0].category, "TranscribeTask");
    EXPECT_EQ(events[1].id, events[0].id);
    EXPECT_EQ(events[1].message, "");
    EXPECT_EQ(events[2].type, SignpostEvent::Type::intervalEnd);
    EXPECT_EQ(events[2].message, "[Error] Interval already ended");
}

}  // namespace
}  // namespace susurrant
