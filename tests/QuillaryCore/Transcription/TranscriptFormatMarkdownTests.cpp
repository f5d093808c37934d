#include "QuillaryCore/Transcription/TranscriptFormat.hpp"

#include <gtest/gtest.h>

#include "Platform/Unicode/Regex.hpp"
#include "QuillaryCore/Transcription/FrontMatterValue.hpp"
#include "tests/TestSupport/FrontMatter.hpp"

using namespace quillary;
using namespace std::chrono;

namespace {

system_clock::time_point utc(int year, unsigned month, unsigned day, int hour = 12) {
    return sys_days(year_month_day(std::chrono::year(year), std::chrono::month(month), std::chrono::day(day))) +
           hours(hour);
}

// The value of `key` in a front matter, read back as YAML reads it.
std::optional<std::string> readBack(const std::string& document, const std::string& key) {
    std::string prefix = key + ": ";
    size_t start = document.find("\n" + prefix);
    if (start == std::string::npos) return std::nullopt;
    start += 1 + prefix.size();
    return FrontMatterValue::read(document.substr(start, document.find('\n', start) - start));
}

}  // namespace

TEST(TranscriptFormatMarkdown, FrontMatterIsByteExact) {
    std::map<std::string, std::string> meta = {{"guid", "g-1"}, {"show_slug", "my-show"}, {"title", "Hello"},
                                               {"pub_date", "2024-05-01"}, {"mp3_url", "https://x.test/a.mp3"}};
    std::map<std::string, std::string> engine = {{"whisper_model", "large-v3"}, {"other", "x"}, {"model_sha256", ""}};
    EXPECT_EQ(TranscriptFormat::frontmatter(meta, engine, std::string("de"), std::string("2025-03-01T18:04:05.123Z"),
                                            {{"word_count", 42}, {"duration_sec", 61}, {"episode", "7"}}),
              "---\n"
              "guid: \"g-1\"\n"
              "show_slug: \"my-show\"\n"
              "title: \"Hello\"\n"
              "pub_date: \"2024-05-01\"\n"
              "mp3_url: \"https://x.test/a.mp3\"\n"
              "transcribed_at: \"2025-03-01T18:04:05.123Z\"\n"
              "detected_language: \"de\"\n"
              "whisper_model: \"large-v3\"\n"
              "word_count: \"42\"\n"
              "duration_sec: \"61\"\n"
              "episode: \"7\"\n"
              "---\n\n");
}

TEST(TranscriptFormatMarkdown, EmptyFrontMatterStampsTheCurrentTime) {
    platform::unicode::Regex expected(
        R"(^---\nguid: ""\nshow_slug: ""\ntitle: ""\npub_date: ""\nmp3_url: ""\n)"
        R"(transcribed_at: "\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z"\n---\n\n$)");
    EXPECT_TRUE(expected.search(TranscriptFormat::frontmatter({}, std::nullopt, std::nullopt, std::nullopt, {})));
    EXPECT_TRUE(expected.search(TranscriptFormat::frontmatter({}, std::nullopt, std::string(), std::string(), {})));
}

TEST(TranscriptFormatMarkdown, TitleWithQuoteAndLineBreakReadsBackUnchanged) {
    const std::string title = "He said \"hi\"\ninjected: key \\ done";
    std::string doc = TranscriptFormat::frontmatter({{"title", title}}, std::nullopt, std::nullopt, std::string("t"), {});
    EXPECT_EQ(readBack(doc, "title"), title);
    EXPECT_EQ(doc.find("\ninjected:"), std::string::npos);
    std::string youtube = TranscriptFormat::renderEpisodeMarkdown("s", title, "", "youtube", std::nullopt, std::nullopt,
                                                                  std::nullopt, "", utc(2024, 1, 1), {});
    EXPECT_EQ(readBack(youtube, "title"), title);
    EXPECT_EQ(youtube.find("\ninjected:"), std::string::npos);
}

TEST(TranscriptFormatMarkdown, BannerTurnsStaleAfter365Days) {
    const auto now = utc(2025, 5, 1);
    EXPECT_EQ(TranscriptFormat::banner("2024-05-01T10:00:00Z", now),
              "> [!info] Episode vom 2024-05-01 (vor 365 Tagen)\n\n");
    EXPECT_EQ(TranscriptFormat::banner("2024-04-30", now),
              "> [!info] Episode vom 2024-04-30 (vor 366 Tagen)\n"
              "> [!warning] \u26A0 Stale: Folge ist \u00E4lter als 1 Jahr(e) \u2014 zeitkritische Aussagen pr\u00FCfen.\n\n");
    EXPECT_EQ(TranscriptFormat::banner("2025-05-03", now), "> [!info] Episode vom 2025-05-03 (vor -2 Tagen)\n\n");
    for (const char* date : {"2024-5-1", "Wed, 01 May 2024", "2024-02-30", "", "2024-13-01xx"}) {
        EXPECT_EQ(TranscriptFormat::banner(date, now), "") << date;
    }
}

TEST(TranscriptFormatMarkdown, RendersBothSourceKinds) {
    const std::string srt = "1\n00:00:00,000 --> 00:00:01,000\nHello\n\n2\n00:00:01,000 --> 00:00:02,000\nWorld\n";
    EXPECT_EQ(
        TranscriptFormat::renderEpisodeMarkdown("show", "Title", srt, "youtube", std::string("abc"), std::string("UC1"),
                                                std::string("auto"), "2025-04-30", utc(2025, 5, 1),
                                                {{"duration_sec", 12}, {"episode", "7"}}),
        "---\nshow_slug: show\ntitle: Title\nsource: youtube\nyoutube_id: abc\nyoutube_url: https://youtu.be/abc\n"
        "channel_id: UC1\ntranscript_source: auto\nduration_sec: 12\nepisode: \"7\"\n---\n\n"
        "[Watch on YouTube](https://youtu.be/abc)\n\n"
        "> [!info] Episode vom 2025-04-30 (vor 1 Tagen)\n"
        "Hello\nWorld\n");
    EXPECT_EQ(TranscriptFormat::renderEpisodeMarkdown("show", "Title", srt, "podcast", std::string("abc"),
                                                      std::string("UC1"), std::string("auto"), "", utc(2025, 5, 1), {}),
              "---\nshow_slug: show\ntitle: Title\nsource: podcast\n---\n\nHello\nWorld\n");
    EXPECT_EQ(TranscriptFormat::renderEpisodeMarkdown("show", "T", srt, "youtube", std::string(""), std::nullopt,
                                                      std::nullopt, "", utc(2025, 5, 1), {}),
              "---\nshow_slug: show\ntitle: T\nsource: youtube\n---\n\nHello\nWorld\n");
}

TEST(TranscriptFormatMarkdown, YAMLReadsTheYouTubeRenderingsNumbersAsIntegersAndNumberLikeTextAsText) {
    const std::string document =
        TranscriptFormat::renderEpisodeMarkdown("show", "2024", "", "youtube", std::string("abc"), std::nullopt,
                                                std::nullopt, "", utc(2025, 5, 1),
                                                {{"duration_sec", 300}, {"word_count", 2}, {"episode", "7"}});
    const auto matter = testsupport::frontMatter(document);
    ASSERT_TRUE(matter && matter->isMapping()) << document;
    for (const auto& [key, value] : {std::pair<const char*, std::int64_t>{"duration_sec", 300}, {"word_count", 2}}) {
        const platform::yaml::Node* node = matter->find(key);
        ASSERT_NE(node, nullptr) << key;
        EXPECT_EQ(node->scalarType(), platform::yaml::ScalarType::integer) << key;
        EXPECT_EQ(platform::yaml::parseInteger(node->scalarText()), value) << key;
    }
    for (const char* key : {"title", "episode"}) {
        const platform::yaml::Node* node = matter->find(key);
        ASSERT_NE(node, nullptr) << key;
        EXPECT_EQ(node->scalarType(), platform::yaml::ScalarType::text) << key;
        EXPECT_EQ(node->style(), platform::yaml::ScalarStyle::doubleQuoted) << key;
    }
    EXPECT_EQ(matter->find("title")->scalarText(), "2024");
}

TEST(TranscriptFormatMarkdown, SrtToPlainTextKeepsOnlySpokenLines) {
    const std::string lf = "1\n00:00:00,000 --> 00:00:01,000\nHello\n  there  \n\n2024\n\n2\n00:00:01 --> x words\nEnd\n";
    std::string crlf;
    for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(TranscriptFormat::srtToPlainText(lf), "Hello\nthere\nEnd");
    EXPECT_EQ(TranscriptFormat::srtToPlainText(crlf), "Hello\nthere\nEnd");
    EXPECT_EQ(TranscriptFormat::srtToPlainText(""), "");
}

TEST(TranscriptFormatMarkdown, TxtFromMarkdownDropsFrontMatterHeadingsAndQuotes) {
    EXPECT_EQ(TranscriptFormat::txtFromMarkdown("---\ntitle: x\n---\n\n> [[show]]\n\n# Head\n  Line one \nLine two\n"
                                                "---\nafter rule\n"),
              "Line one\nLine two\n---\nafter rule\n");
    EXPECT_EQ(TranscriptFormat::txtFromMarkdown("---\nno closing"), "---\nno closing\n");
    EXPECT_EQ(TranscriptFormat::txtFromMarkdown(""), "\n");
}

TEST(TranscriptFormatWhisper, TimeoutsHeadersAndLanguages) {
    EXPECT_EQ(TranscriptFormat::whisperTimeoutSeconds(0), 1800);
    EXPECT_EQ(TranscriptFormat::whisperTimeoutSeconds(18 * 1'048'576), 1800);
    EXPECT_EQ(TranscriptFormat::whisperTimeoutSeconds(19 * 1'048'576), 1830);
    EXPECT_EQ(TranscriptFormat::whisperTimeoutSeconds(100 * 1'048'576), 9120);

    auto bytes = [](std::string text) { return std::vector<std::uint8_t>(text.begin(), text.end()); };
    EXPECT_FALSE(TranscriptFormat::isWhisperNativeAudio(bytes("ID3")));
    EXPECT_TRUE(TranscriptFormat::isWhisperNativeAudio(bytes("ID3\x04")));
    EXPECT_FALSE(TranscriptFormat::isWhisperNativeAudio(bytes("RIFF1234WAV")));
    EXPECT_FALSE(TranscriptFormat::isWhisperNativeAudio(bytes("RIFF1234AVI ")));
    EXPECT_TRUE(TranscriptFormat::isWhisperNativeAudio(bytes("RIFF1234WAVE")));
    EXPECT_TRUE(TranscriptFormat::isWhisperNativeAudio(bytes("fLaC")));
    EXPECT_FALSE(TranscriptFormat::isWhisperNativeAudio({0xFF, 0xFA, 0, 0}));
    EXPECT_TRUE(TranscriptFormat::isWhisperNativeAudio({0xFF, 0xFB, 0, 0}));

    EXPECT_EQ(TranscriptFormat::parseDetectedLanguage("log\nauto-detected language: de\n"), "de");
    EXPECT_EQ(TranscriptFormat::parseDetectedLanguage("auto-detected language: EN"), std::nullopt);
    EXPECT_EQ(TranscriptFormat::parseDetectedLanguage("auto-detected language:english"), "eng");
    EXPECT_EQ(TranscriptFormat::parseDetectedLanguage(""), std::nullopt);
}
