#include <cfloat>
#include <cmath>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Susurrant/Core/TranscriptionTimings.hpp"
#include "Susurrant/Utilities/JSONDecodingError.hpp"

namespace susurrant {
namespace {

TEST(TranscriptionTimingsTest, EmptyValueAndItsRates) {
    TranscriptionTimings t;
    EXPECT_EQ(t.pipelineStart, DBL_MAX);
    EXPECT_EQ(t.firstTokenTime, DBL_MAX);
    EXPECT_EQ(t.inputAudioSeconds, 0.001);
    for (const auto& field : TranscriptionTimings::fields()) {
        if (field.member == &TranscriptionTimings::pipelineStart || field.member == &TranscriptionTimings::firstTokenTime ||
            field.member == &TranscriptionTimings::inputAudioSeconds) {
            continue;
        }
        EXPECT_EQ(t.*field.member, 0.0) << field.name;
    }
    EXPECT_EQ(t.realTimeFactor(), 0.0);
    EXPECT_TRUE(std::isnan(t.tokensPerSecond()));
    EXPECT_EQ(t.speedFactor(), INFINITY);
}

// glibc prints the NaN of 0/0 as "-nan".
TEST(TranscriptionTimingsTest, ReportOfTheEmptyValue) {
    const std::string expected =
        "---- Transcription Timings ----\n"
        "Audio Load:              0.00 ms /      1 runs (    0.00 ms/run)  -nan%\n"
        "Audio Processing:        0.00 ms /      0 runs (    0.00 ms/run)  -nan%\n"
        "Mels:                    0.00 ms /      0 runs (    0.00 ms/run)  -nan%\n"
        "Encoding:                0.00 ms /      0 runs (    0.00 ms/run)  -nan%\n"
        "Matrices Init:           0.00 ms /      1 runs (    0.00 ms/run)  -nan%\n"
        "Decoding:                0.00 ms /      0 runs (    0.00 ms/run)  -nan%\n"
        "Non-inference:           0.00 ms /      0 runs (    0.00 ms/run)  -nan%\n"
        "- Logit Filtering:       0.00 ms /      0 runs (    0.00 ms/run)  -nan%\n"
        "- Sampling:              0.00 ms /      0 runs (    0.00 ms/run)  -nan%\n"
        "- Kv Caching:            0.00 ms /      0 runs (    0.00 ms/run)  -nan%\n"
        "- Word Timestamps:       0.00 ms /      0 runs (    0.00 ms/run)  -nan%\n"
        "- Windowing:             0.00 ms /      0 runs (    0.00 ms/run)  -nan%\n"
        "Fallbacks:               0.00 ms /      0 runs (    0.00 ms/run)  -nan%\n"
        "Decoding Full Loop:      0.00 ms /      0 runs (    0.00 ms/run)  -nan%\n"
        "-------------------------------\n"
        "Model Load Time:               0.00 seconds\n"
        "- Prewarm:                     0.00 seconds\n"
        "- Encoder:                     0.00 seconds\n"
        "- Decoder:                     0.00 seconds\n"
        "- Tokenizer:                   0.00 seconds\n"
        "Inference Duration (Global):   0.00 seconds\n"
        "- Decoding Loop (Avg/window):  -nan seconds\n"
        "- Audio Windows:               0.00\n"
        "Time to first token:           0.00 seconds\n"
        "Total Tokens:                  0\n"
        "Tokens per Second:             -nan tok/s\n"
        "Real Time Factor:              0.000\n"
        "Speed Factor:                  inf\n"
        "Fallbacks:                     0.0";
    EXPECT_EQ(TranscriptionTimings{}.report(0), expected);
}

TEST(TranscriptionTimingsTest, ReportFiguresOfARun) {
    TranscriptionTimings t;
    t.pipelineStart = 100;
    t.firstTokenTime = 100.25;
    t.inputAudioSeconds = 20;
    t.audioLoading = 0.5;
    t.totalAudioProcessingRuns = 7;
    t.decodingLoop = 4;
    t.fullPipeline = 5;
    t.decodingWindowing = 0.1;
    t.decodingWordTimestamps = 0.3;
    t.totalDecodingWindows = 2;
    t.totalDecodingLoops = 250;
    t.totalDecodingFallbacks = 2;
    std::string report = t.report(42);
    // Percentages against the larger of loop and pipeline: 500 ms of 5000 ms.
    EXPECT_NE(report.find("Audio Load:            500.00 ms /      1 runs (  500.00 ms/run) 10.00%"), std::string::npos);
    EXPECT_NE(report.find("- Windowing:          -200.00 ms /      2 runs ( -100.00 ms/run) -4.00%"), std::string::npos);
    EXPECT_NE(report.find("Time to first token:           0.25 seconds"), std::string::npos);
    EXPECT_NE(report.find("Total Tokens:                  42\n"), std::string::npos);
    EXPECT_NE(report.find("Tokens per Second:             50.00 tok/s"), std::string::npos);
    EXPECT_NE(report.find("Real Time Factor:              0.250\nSpeed Factor:                  4.000\nFallbacks:                     2.0"),
              std::string::npos);
}

TEST(TranscriptionTimingsTest, JSONHasEveryFieldAndNeedsEveryField) {
    TranscriptionTimings t;
    t.encoding = 1.25;
    t.totalEncodingRuns = 3;
    nlohmann::json coded = t;
    EXPECT_EQ(coded.size(), 33u);
    EXPECT_FALSE(coded.contains("tokensPerSecond"));
    EXPECT_EQ(coded.get<TranscriptionTimings>(), t);
    for (const auto& field : TranscriptionTimings::fields()) {
        nlohmann::json lacking = coded;
        lacking.erase(field.name);
        EXPECT_THROW(lacking.get<TranscriptionTimings>(), JSONDecodingError) << field.name;
    }
}

}  // namespace
}  // namespace susurrant
