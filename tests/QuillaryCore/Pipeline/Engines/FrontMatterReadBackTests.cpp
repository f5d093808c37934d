// Every form of front matter, read back by a YAML reader, gives each text
// value as the text that was written: never a boolean, number, null or date.
// The forms that write plain values give their numbers back as integers.
#include <map>

#include <gtest/gtest.h>

#include "QuillaryCore/Pipeline/Engines/MarkdownLibraryWriter.hpp"
#include "QuillaryCore/Transcription/TranscriptFormat.hpp"
#include "tests/TestSupport/FrontMatter.hpp"
#include "tests/TestSupport/TempDir.hpp"

using namespace quillary;
using testsupport::frontMatter;
using testsupport::readFile;
using testsupport::TempDir;
namespace fs = std::filesystem;

namespace {

using Expected = std::map<std::string, std::string>;

struct Written {
    std::string markdown;
    Expected values;                              // key → the text it must read back as
    std::map<std::string, std::int64_t> numbers;  // key → the integer it must read back as
};

MarkdownLibraryWriter writerInto(const fs::path& root) {
    return MarkdownLibraryWriter(root, Sidecars{}, {});
}

Episode episodeWith(const std::string& value) {
    Episode episode;
    episode.guid = "guid-1";
    episode.showSlug = value;
    episode.title = value;
    episode.pubDate = value;
    episode.mp3Url = "https://cdn.example.com/1.mp3";
    episode.transcriptOrigin = value;
    episode.durationSec = 2024;
    episode.wordCount = 12;
    return episode;
}

Written podcastForm(const std::string& value, const fs::path& root) {
    Episode episode = episodeWith(value);
    fs::path file = writerInto(root).write(episode, std::nullopt, std::nullopt, std::nullopt);
    Expected values = {{"guid", "guid-1"},        {"show_slug", value},      {"title", value},
                       {"pub_date", value},       {"mp3_url", episode.mp3Url}, {"duration_sec", "2024"},
                       {"word_count", "12"}};
    if (!value.empty()) values["transcript_origin"] = value;
    return {readFile(file), values, {}};
}

Written youTubeForm(const std::string& value, const fs::path& root) {
    Episode episode = episodeWith(value);
    episode.mp3Url = "https://youtu.be/abc";
    fs::path file = writerInto(root).write(episode, std::nullopt, std::nullopt, std::nullopt);
    Expected values = {{"show_slug", value}, {"title", value}, {"source", "youtube"}, {"source_url", episode.mp3Url}};
    if (!value.empty()) values["transcript_origin"] = value;
    return {readFile(file), values, {{"duration_sec", 2024}, {"word_count", 12}}};
}

Written instagramNote(const std::string& value, const fs::path& root) {
    Episode episode = episodeWith(value);
    episode.mediaType = "image";
    episode.igKind = value;
    episode.igProfile = value;
    episode.igShortcode = value;
    fs::path file = writerInto(root).write(episode, std::nullopt, std::string("ocr"), std::nullopt);
    return {readFile(file),
            {{"ig_profile", file.parent_path().filename().string()},
             {"ig_shortcode", file.stem().string()},
             {"ig_kind", value},
             {"title", value},
             {"pub_date", value},
             {"show_slug", value}},
            {}};
}

Written simpleLayout(const std::string& value, const fs::path&) {
    std::string markdown =
        TranscriptFormat::renderEpisodeMarkdown(value, value, "1\n00:00:00,000 --> 00:00:01,000\nHello\n", "youtube",
                                                std::string("abc"), value, value, "", std::chrono::system_clock::now(),
                                                {{"extra", value}, {"count", 7}});
    Expected values = {{"show_slug", value}, {"title", value}, {"source", "youtube"}, {"youtube_id", "abc"},
                       {"youtube_url", "https://youtu.be/abc"}, {"extra", value}};
    if (!value.empty()) {
        values["channel_id"] = value;
        values["transcript_source"] = value;
    }
    return {markdown, values, {{"count", 7}}};
}

}  // namespace

TEST(FrontMatterReadBack, EveryFormWritesEveryTextValueSoThatItReadsBackAsThatText) {
    const std::pair<const char*, Written (*)(const std::string&, const fs::path&)> forms[] = {
        {"podcast form", podcastForm},
        {"YouTube form", youTubeForm},
        {"Instagram note", instagramNote},
        {"simple layout", simpleLayout},
    };
    const std::string values[] = {"true",     "False", "yes",        "off",  "2024",
                                  "-7",       "1.5",   "0x1F",       ".inf", "1_000",
                                  "null",     "~",     "",           "12:30", "2024-05-01",
                                  "2024-05-01T10:00:00Z", "Café talk", "a: b", "#tag"};
    for (const auto& [form, write] : forms) {
        for (const std::string& value : values) {
            TempDir root;
            const Written written = write(value, root.path());
            const auto mapping = frontMatter(written.markdown);
            if (!mapping || !mapping->isMapping()) {
                ADD_FAILURE() << form << " / " << value << ": no front matter\n" << written.markdown;
                continue;
            }
            for (const auto& [key, node] : mapping->entries()) {
                const auto type = written.numbers.contains(key) ? platform::yaml::ScalarType::integer
                                                                : platform::yaml::ScalarType::text;
                EXPECT_EQ(node.scalarType(), type)
                    << form << " / " << value << ": " << key << " reads back as another type";
            }
            for (const auto& [key, number] : written.numbers) {
                const platform::yaml::Node* node = mapping->find(key);
                EXPECT_TRUE(node && platform::yaml::parseInteger(node->scalarText()) == number)
                    << form << " / " << value << ": " << key;
            }
            for (const auto& [key, text] : written.values) {
                const platform::yaml::Node* node = mapping->find(key);
                EXPECT_TRUE(node && node->scalarText() == text) << form << " / " << value << ": " << key;
            }
        }
    }
}

TEST(FrontMatterReadBack, TextWithNothingToQuoteStaysPlainWhereTheFormWritesPlainValues) {
    TempDir root;
    Episode episode = episodeWith("Café talk, part one");
    episode.mp3Url = "https://youtu.be/abc";
    const std::string markdown = readFile(writerInto(root.path()).write(episode, std::nullopt, std::nullopt, std::nullopt));
    EXPECT_NE(markdown.find("\ntitle: Café talk, part one\n"), std::string::npos) << markdown;
    EXPECT_NE(markdown.find("\nsource_url: https://youtu.be/abc\n"), std::string::npos) << markdown;
}
