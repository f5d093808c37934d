#include "QuillaryCore/Transcription/TranscriptFormat.hpp"

#include <gtest/gtest.h>

#include "QuillaryCore/Transcription/SusurrantTranscriptionEngine.hpp"

using namespace quillary;

namespace {

TranscriptionSegment segment(double start, double end, std::string text) {
    return TranscriptionSegment{start, end, std::move(text), std::nullopt, std::nullopt, std::nullopt};
}

}  // namespace

TEST(TranscriptFormatSubtitles, VttToSrt) {
    EXPECT_EQ(TranscriptFormat::vttToSRT("WEBVTT\nKind: captions\n\nNOTE a note\n\ncue-1\n00:00:01.500 --> "
                                         "00:00:02.000 align:start position:0%\n<c>Hi</c> there\r\nsecond\n\n"
                                         "00:00.500 --> 00:01.000\nshort form\n\n00:00:03.000 --> 00:00:04.000\n"),
              "1\n00:00:01,500 --> 00:00:02,000 align:start position:0%\n<c>Hi</c> there\r\nsecond\n\n"
              "2\n00:00.500 --> 00:01.000\nshort form\n");
    // A cue right after the header, without an empty line, is dropped with it.
    EXPECT_EQ(TranscriptFormat::vttToSRT("WEBVTT\n00:00:01.000 --> 00:00:02.000\nlost\n\n00:00:03.000 --> "
                                         "00:00:04.000\nkept\n"),
              "1\n00:00:03,000 --> 00:00:04,000\nkept\n");
    EXPECT_EQ(TranscriptFormat::vttToSRT("WEBVTT\n\nNOTE only\n"), "");
    // Two blanks end the timing part: what follows them is not kept.
    EXPECT_EQ(TranscriptFormat::vttToSRT("WEBVTT\n\n00:00:01.000 --> 00:00:02.000  line:0\nx\n"),
              "1\n00:00:01,000 --> 00:00:02,000\nx\n");
}

TEST(TranscriptFormatSubtitles, Timestamps) {
    EXPECT_EQ(TranscriptFormat::parseSRTTimestamp("01:02:03,500"), 3723.5);
    EXPECT_EQ(TranscriptFormat::parseSRTTimestamp("00::01:02"), 62);
    EXPECT_EQ(TranscriptFormat::parseSRTTimestamp(" 00:00:02.000 position:10%"), 2);
    EXPECT_EQ(TranscriptFormat::parseSRTTimestamp("1:2"), std::nullopt);
    EXPECT_EQ(TranscriptFormat::parseSRTTimestamp("aa:00:01"), std::nullopt);
    EXPECT_EQ(TranscriptFormat::parseSRTTimestamp(""), std::nullopt);
}

TEST(TranscriptFormatSubtitles, SrtToSegmentsAndBack) {
    const std::vector<TranscriptionSegment> segments = {segment(0, 1.5, "Hello there"), segment(1.5, 3.25, "Second"),
                                                        segment(10, 9, "Out of order")};
    const std::string srt = SusurrantTranscriptionEngine::buildSRT(segments);
    EXPECT_EQ(TranscriptFormat::srtToSegments(srt), segments);
    EXPECT_EQ(SusurrantTranscriptionEngine::buildSRT(TranscriptFormat::srtToSegments(srt)), srt);
    std::string crlf;
    for (char c : srt) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(TranscriptFormat::srtToSegments(crlf), segments);
}

TEST(TranscriptFormatSubtitles, SrtToSegmentsSkipsBrokenBlocks) {
    EXPECT_EQ(TranscriptFormat::srtToSegments("1\n00:00:00,000 --> 00:00:01,000 --> 00:00:02,000\nx\n\n"
                                              "2\n00:00.500 --> 00:01.000\nshort\n\n"
                                              "3\n00:00:01,000 --> 00:00:02,000 line:0\n<00:00:01.200><c> tagged</c>\n"
                                              "two\n\n4\n00:00:03,000 --> 00:00:04,000\n<i></i>\n"),
              std::vector<TranscriptionSegment>{segment(1, 2, "tagged two")});
}

TEST(TranscriptFormatSubtitles, RollingCaptionsMerge) {
    EXPECT_EQ(TranscriptFormat::dedupeCaptionSegments({segment(0, 1, "hello"), segment(1, 2, "hello world"),
                                                       segment(2, 3, "hello world"), segment(3, 4, "  "),
                                                       segment(4, 5, "next"), segment(4.5, 4.8, "ne")}),
              (std::vector<TranscriptionSegment>{segment(0, 3, "hello world"), segment(4, 5, "next")}));
    EXPECT_EQ(TranscriptFormat::dedupeCaptionText("a\na b\n a b \na\nc\n\nc d\nc"), "a b\nc d");
    EXPECT_EQ(TranscriptFormat::dedupeCaptionText("a b\nx\na b"), "a b\nx\na b");
}

TEST(TranscriptFormatSubtitles, CaptionResults) {
    const std::string autoVTT =
        "WEBVTT\n\n00:00:00.000 --> 00:00:01.000\nhello<00:00:00.500><c> world</c>\n\n"
        "00:00:01.000 --> 00:00:02.000\nhello world how\n\n00:00:02.000 --> 00:00:03.000\nare you\n";
    auto automatic = TranscriptFormat::captionResult(autoVTT, std::string("en"), true);
    ASSERT_TRUE(automatic);
    EXPECT_EQ(automatic->text, "hello world how\nare you");
    EXPECT_EQ(automatic->segments,
              (std::vector<TranscriptionSegment>{segment(0, 2, "hello world how"), segment(2, 3, "are you")}));
    EXPECT_EQ(automatic->language, "en");
    EXPECT_EQ(automatic->origin, std::nullopt);

    const std::string manualVTT =
        "WEBVTT\n\n00:00:00.000 --> 00:00:01.000\n<i>Same line</i>\n\n00:00:01.000 --> 00:00:02.000\nSame line\n";
    auto manual = TranscriptFormat::captionResult(manualVTT, std::nullopt, false);
    ASSERT_TRUE(manual);
    EXPECT_EQ(manual->text, "Same line");
    EXPECT_EQ(manual->segments.size(), 2u);
    EXPECT_EQ(manual->language, std::nullopt);

    EXPECT_EQ(TranscriptFormat::captionResult("WEBVTT\n\n00:00:00.000 --> 00:00:01.000\n<c> </c>\n", std::nullopt, true),
              std::nullopt);
    EXPECT_EQ(TranscriptFormat::captionResult("WEBVTT\n\n00:00:00.000 --> 00:00:01.000\n<c> </c>\n", std::nullopt, false),
              std::nullopt);
}
