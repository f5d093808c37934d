#include "QuillaryCore/Transcription/TranscriptFormat.hpp"

#include <gtest/gtest.h>

#include "QuillaryCore/Transcription/SusurrantTranscriptionEngine.hpp"

using namespace quillary;

namespace {

TranscriptionSegment segment(double start, double end, std::string text, std::optional<int> speaker = std::nullopt) {
    return TranscriptionSegment{start, end, std::move(text), std::nullopt, std::nullopt, speaker};
}

}  // namespace

TEST(TranscriptFormatSidecars, SrtTimesRoundHalfAwayFromZero) {
    EXPECT_EQ(SusurrantTranscriptionEngine::formatSRTTime(3661.0005), "01:01:01,001");
    EXPECT_EQ(SusurrantTranscriptionEngine::formatSRTTime(360000 - 0.0004), "100:00:00,000");
    EXPECT_EQ(SusurrantTranscriptionEngine::formatSRTTime(0), "00:00:00,000");
    EXPECT_EQ(SusurrantTranscriptionEngine::buildSRT({segment(0, 1.5, "a"), segment(2, 3, "b\nc")}),
              "1\n00:00:00,000 --> 00:00:01,500\na\n\n2\n00:00:02,000 --> 00:00:03,000\nb\nc\n");
    EXPECT_EQ(SusurrantTranscriptionEngine::buildSRT({}), "");
}

TEST(TranscriptFormatSidecars, WebVTT) {
    EXPECT_EQ(TranscriptFormat::vttFromSegments({segment(3661.0005, 3662, "two\nlines"), segment(4, 5, "a --> b")}),
              "WEBVTT\n\n01:01:01.001 --> 01:01:02.000\ntwo\nlines\n\n00:00:04.000 --> 00:00:05.000\na --> b\n");
    EXPECT_EQ(TranscriptFormat::vttFromSegments({}), "WEBVTT\n\n");
}

TEST(TranscriptFormatSidecars, CsvQuotesOnlyWhatNeedsIt) {
    EXPECT_EQ(TranscriptFormat::csvFromSegments({segment(0.5, 1.25, "Hello, world", 2), segment(1, 2, "a\"b"),
                                                 segment(2, 3, "line\nbreak", 0), segment(3, 4, "plain")}),
              "start,end,speaker,text\n"
              "0.500,1.250,S3,\"Hello, world\"\n"
              "1.000,2.000,,\"a\"\"b\"\n"
              "2.000,3.000,S1,\"line\nbreak\"\n"
              "3.000,4.000,,plain\n");
    EXPECT_EQ(TranscriptFormat::csvFromSegments({}), "start,end,speaker,text\n");
}

TEST(TranscriptFormatSidecars, HtmlEscapesEverySpecialCharacterOnce) {
    EXPECT_EQ(TranscriptFormat::htmlEscape("a&lt;"), "a&amp;lt;");
    EXPECT_EQ(TranscriptFormat::htmlEscape("<b class=\"x\">'&'</b>"),
              "&lt;b class=&quot;x&quot;&gt;&#39;&amp;&#39;&lt;/b&gt;");
}

TEST(TranscriptFormatSidecars, HtmlPageIsByteExact) {
    const std::string head =
        "<!doctype html>\n<html lang=\"en\">\n<head>\n  <meta charset=\"utf-8\">\n"
        "  <meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">\n"
        "  <title>A &amp; B</title>\n  <style>\n"
        "    body { font: 16px/1.6 -apple-system, BlinkMacSystemFont, \"Segoe UI\", sans-serif;\n"
        "           max-width: 720px; margin: 2.5rem auto; padding: 0 1.25rem; color: #1a1a1f; }\n"
        "    @media (prefers-color-scheme: dark) { body { background: #16161a; color: #e8e8ea; } }\n"
        "    h1 { font-size: 1.5rem; line-height: 1.25; margin: 0 0 .25rem; }\n"
        "    .meta { color: #8a8a92; font-size: .85rem; margin: 0 0 1.75rem; }\n"
        "    p { margin: 0 0 .9rem; }\n  </style>\n</head>\n<body>\n  <h1>A &amp; B</h1>\n";
    EXPECT_EQ(TranscriptFormat::renderEpisodeHTML("A & B", "show", "2024-01-01", "One <b>\n\n   \nTwo"),
              head + "  <p class=\"meta\">show \u00B7 2024-01-01</p>\n  <p>One &lt;b&gt;</p>\n  <p>   </p>\n"
                     "  <p>Two</p>\n</body>\n</html>");
    EXPECT_EQ(TranscriptFormat::renderEpisodeHTML("A & B", "", "", ""),
              head + "  <p class=\"meta\"></p>\n\n</body>\n</html>");
}
