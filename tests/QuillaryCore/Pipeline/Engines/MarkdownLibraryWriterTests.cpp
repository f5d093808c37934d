#include "QuillaryCore/Pipeline/Engines/MarkdownLibraryWriter.hpp"

#include <gtest/gtest.h>

#include "Platform/Unicode/Regex.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Pipeline/PipelineError.hpp"
#include "QuillaryCore/Transcription/TranscriptFormat.hpp"
#include "tests/TestSupport/FrontMatter.hpp"
#include "tests/TestSupport/TempDir.hpp"

using namespace quillary;
using testsupport::readFile;
using testsupport::TempDir;
namespace fs = std::filesystem;

namespace {

TranscriptionSegment segment(double start, double end, std::string text, std::optional<int> speaker = std::nullopt) {
    return TranscriptionSegment{start, end, std::move(text), std::nullopt, std::nullopt, speaker};
}

Episode podcastEpisode() {
    Episode episode;
    episode.guid = "Ep:42";
    episode.showSlug = "Mein Podcast";
    episode.title = "Folge \"42\"\nneu";
    episode.pubDate = "2024-05-01";
    episode.mp3Url = "https://cdn.example.com/42.mp3";
    episode.detectedLanguage = "de";
    episode.durationSec = 125;
    episode.wordCount = 5;
    episode.transcriptOrigin = "asr:whisper:large-v3";
    return episode;
}

TranscriptionResult spokenTranscript() {
    return TranscriptionResult{"Hallo zusammen. Willkommen! Danke.",
                               {segment(0, 1.5, "Hallo zusammen.", 0), segment(1.5, 3, "Willkommen!", 1),
                                segment(3, 4, "Danke.", 0)},
                               "de",
                               std::nullopt};
}

MarkdownLibraryWriter writerInto(const fs::path& root, bool sidecars, std::vector<fs::path> exports = {}) {
    return MarkdownLibraryWriter(root, sidecars ? Sidecars::all() : Sidecars{}, std::move(exports));
}

// transcribed_at is the time of writing; tests compare everything else.
std::string withoutWriteTime(const std::string& markdown) {
    static const platform::unicode::Regex stamp(R"(transcribed_at: "[^"]*")");
    return stamp.replaceAllLiteral(markdown, "transcribed_at: \"T\"");
}

bool logged(const std::string& message, const std::string& dest) {
    for (const auto& line : LogStore::shared().snapshot()) {
        if (line.message != message) continue;
        for (const auto& [key, value] : line.context) {
            if (key == "dest" && value == dest) return true;
        }
    }
    return false;
}

size_t partFilesUnder(const fs::path& root) {
    size_t count = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.path().extension() == ".part") ++count;
    }
    return count;
}

}  // namespace

TEST(MarkdownLibraryWriter, WritesAPodcastTranscriptWithSpeakersEverySidecarAndTheExportCopy) {
    TempDir root;
    Episode episode = podcastEpisode();
    auto writer = writerInto(root / "out", true, {root / "vault"});
    fs::path written = writer.write(episode, spokenTranscript(), std::string("ignored"), std::nullopt);

    const fs::path folder = root / "out" / "mein-podcast";
    EXPECT_EQ(written, folder / "ep42.md");
    const std::string markdown = readFile(written);
    EXPECT_EQ(withoutWriteTime(markdown),
              "---\n"
              "guid: \"Ep:42\"\n"
              "show_slug: \"Mein Podcast\"\n"
              "title: \"Folge \\\"42\\\"\\nneu\"\n"
              "pub_date: \"2024-05-01\"\n"
              "mp3_url: \"https://cdn.example.com/42.mp3\"\n"
              "transcribed_at: \"T\"\n"
              "detected_language: \"de\"\n"
              "transcript_origin: \"asr:whisper:large-v3\"\n"
              "duration_sec: \"125\"\n"
              "word_count: \"5\"\n"
              "---\n\n"
              "> [[Mein Podcast]]\n\n" +
                  TranscriptFormat::banner("2024-05-01", std::chrono::system_clock::now()) +
                  "**Sprecher 1**\n\nHallo zusammen.\n\n**Sprecher 2**\n\nWillkommen!\n\n**Sprecher 1**\n\nDanke.\n");

    EXPECT_EQ(readFile(folder / "ep42.srt"),
              "1\n00:00:00,000 --> 00:00:01,500\n[S1] Hallo zusammen.\n\n2\n00:00:01,500 --> 00:00:03,000\n"
              "[S2] Willkommen!\n\n3\n00:00:03,000 --> 00:00:04,000\n[S1] Danke.\n");
    EXPECT_EQ(readFile(folder / "ep42.speakers.json"),
              R"([{"end":1.5,"speaker":0,"start":0},{"end":3,"speaker":1,"start":1.5},{"end":4,"speaker":0,"start":3}])");
    EXPECT_EQ(readFile(folder / "ep42.txt"), "Hallo zusammen.\nWillkommen!\nDanke.\n");
    EXPECT_EQ(readFile(folder / "ep42.html"),
              TranscriptFormat::renderEpisodeHTML(episode.title, episode.showSlug, episode.pubDate,
                                                  "Hallo zusammen.\nWillkommen!\nDanke."));
    EXPECT_EQ(readFile(folder / "ep42.vtt"), TranscriptFormat::vttFromSegments(spokenTranscript().segments));
    EXPECT_EQ(readFile(folder / "ep42.csv"), TranscriptFormat::csvFromSegments(spokenTranscript().segments));
    EXPECT_EQ(readFile(folder / "ep42.okf.md"),
              MarkdownLibraryWriter::renderOKF(episode, "podcast", spokenTranscript().segments, true,
                                               spokenTranscript().text));
    EXPECT_EQ(readFile(root / "vault" / "mein-podcast" / "ep42.md"), markdown);
    EXPECT_EQ(partFilesUnder(root.path()), 0u);
    EXPECT_TRUE(logged("Diarization: wrote speakers sidecar", (folder / "ep42.speakers.json").string()));
    EXPECT_TRUE(logged("Library: wrote .vtt sidecar", (folder / "ep42.vtt").string()));
    EXPECT_TRUE(logged("Knowledge-Hub: exported transcript", (root / "vault" / "mein-podcast" / "ep42.md").string()));
}

TEST(MarkdownLibraryWriter, WritesTheYouTubeFormWithItsOwnFrontMatter) {
    TempDir root;
    Episode episode = podcastEpisode();
    episode.guid = "dQw4w9WgXcQ";
    episode.title = "Live Q&A, part 3";
    episode.mp3Url = "https://youtu.be/dQw4w9WgXcQ";
    episode.pubDate = "";
    fs::path written = writerInto(root.path(), false).write(episode, spokenTranscript(), std::nullopt, std::nullopt);
    EXPECT_EQ(written, root / "mein-podcast" / "dqw4w9wgxcq.md");
    EXPECT_EQ(readFile(written),
              "---\n"
              "show_slug: Mein Podcast\n"
              "title: Live Q&A, part 3\n"
              "source: youtube\n"
              "transcript_origin: asr:whisper:large-v3\n"
              "duration_sec: 125\n"
              "word_count: 5\n"
              "source_url: https://youtu.be/dQw4w9WgXcQ\n"
              "---\n\n"
              "> [[Mein Podcast]]\n\n"
              "**Sprecher 1**\n\nHallo zusammen.\n\n**Sprecher 2**\n\nWillkommen!\n\n**Sprecher 1**\n\nDanke.\n");
    // The speaker sidecar is written with every switch off; nothing else is.
    EXPECT_TRUE(fs::exists(root / "mein-podcast" / "dqw4w9wgxcq.speakers.json"));
    EXPECT_FALSE(fs::exists(root / "mein-podcast" / "dqw4w9wgxcq.srt"));
}

// The YouTube form writes plain values: its numbers read back as integers,
// while a text that looks like a number stays text. The podcast form quotes
// every value, numbers included.
TEST(MarkdownLibraryWriter, YAMLReadsTheYouTubeFormsNumbersAsIntegersAndNumberLikeTitlesAsText) {
    using platform::yaml::ScalarType;
    struct Case {
        const char* form;
        std::string mediaURL;
        ScalarType numbers;
    };
    const Case cases[] = {
        {"YouTube form", "https://youtu.be/abc", ScalarType::integer},
        {"podcast form", "https://cdn.example.com/2024.mp3", ScalarType::text},
    };
    for (const Case& test : cases) {
        TempDir root;
        Episode episode = podcastEpisode();
        episode.mp3Url = test.mediaURL;
        episode.title = "2024";
        episode.durationSec = 300;
        episode.wordCount = 2;
        const auto matter = testsupport::frontMatter(
            readFile(writerInto(root.path(), false).write(episode, std::nullopt, std::nullopt, std::nullopt)));
        ASSERT_TRUE(matter && matter->isMapping()) << test.form;
        for (const auto& [key, value] :
             {std::pair<const char*, std::int64_t>{"duration_sec", 300}, {"word_count", 2}}) {
            const platform::yaml::Node* node = matter->find(key);
            ASSERT_NE(node, nullptr) << test.form << " / " << key;
            EXPECT_EQ(node->scalarType(), test.numbers) << test.form << " / " << key;
            EXPECT_EQ(platform::yaml::parseInteger(node->scalarText()), value) << test.form << " / " << key;
        }
        const platform::yaml::Node* title = matter->find("title");
        ASSERT_NE(title, nullptr) << test.form;
        EXPECT_EQ(title->scalarType(), ScalarType::text) << test.form;
        EXPECT_EQ(title->style(), platform::yaml::ScalarStyle::doubleQuoted) << test.form;
        EXPECT_EQ(title->scalarText(), "2024") << test.form;
    }
}

TEST(MarkdownLibraryWriter, QuotesYouTubeValuesThatWouldNotReadBack) {
    TempDir root;
    Episode episode = podcastEpisode();
    episode.mp3Url = "https://www.youtube.com/watch?v=x";
    episode.title = "Part 1: \"Intro\"\ninjected: yes";
    episode.pubDate = "";
    episode.transcriptOrigin.reset();
    episode.durationSec.reset();
    episode.wordCount.reset();
    fs::path written = writerInto(root.path(), false).write(episode, std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(readFile(written),
              "---\nshow_slug: Mein Podcast\ntitle: \"Part 1: \\\"Intro\\\"\\ninjected: yes\"\nsource: youtube\n"
              "source_url: https://www.youtube.com/watch?v=x\n---\n\n> [[Mein Podcast]]\n\n\n");
}

TEST(MarkdownLibraryWriter, WithoutTranscriptWritesOnlyTheMarkdownFile) {
    TempDir root;
    Episode episode = podcastEpisode();
    episode.pubDate = "";
    fs::path written = writerInto(root.path(), true).write(episode, std::nullopt, std::nullopt, std::nullopt);
    EXPECT_TRUE(withoutWriteTime(readFile(written)).ends_with("---\n\n> [[Mein Podcast]]\n\n\n"));
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(written.parent_path())) files.push_back(entry.path());
    EXPECT_EQ(files, std::vector<fs::path>{written});
}

TEST(MarkdownLibraryWriter, TextWithoutSegmentsBecomesOneCue) {
    TempDir root;
    TranscriptionResult textOnly{"Only text", {}, std::nullopt, std::nullopt};
    fs::path written = writerInto(root.path(), true).write(podcastEpisode(), textOnly, std::nullopt, std::nullopt);
    const fs::path folder = written.parent_path();
    EXPECT_EQ(readFile(folder / "ep42.srt"), "1\n00:00:00,000 --> 00:00:01,000\nOnly text\n\n");
    EXPECT_EQ(readFile(folder / "ep42.vtt"), "WEBVTT\n\n");
    EXPECT_EQ(readFile(folder / "ep42.csv"), "start,end,speaker,text\n");
    EXPECT_EQ(readFile(folder / "ep42.txt"), "Only text\n");
    EXPECT_FALSE(fs::exists(folder / "ep42.speakers.json"));
    EXPECT_TRUE(readFile(written).ends_with("Only text\n"));
}

TEST(MarkdownLibraryWriter, SlugsFromGuids) {
    auto slug = [](std::string guid) {
        Episode episode;
        episode.guid = std::move(guid);
        return MarkdownLibraryWriter::makeSlug(episode);
    };
    EXPECT_EQ(slug("Ep:42/Final"), "ep42final");
    EXPECT_EQ(slug("Épisode_ß-Ünï"), "épisode_ß-ünï");
    EXPECT_EQ(slug("://..//"), "_");
    EXPECT_EQ(slug("https://example.com/" + std::string(100, 'a')), "httpsexamplecom" + std::string(65, 'a'));
    EXPECT_EQ(slug("Hello World"), "helloworld");
}

TEST(MarkdownLibraryWriter, CollidingGuidsGetDistinctFiles) {
    TempDir root;
    auto writer = writerInto(root.path(), true);
    Episode first = podcastEpisode();
    Episode second = podcastEpisode();
    second.guid = "ep42";
    second.title = "Another";
    TranscriptionResult result{"x", {segment(0, 1, "x")}, std::nullopt, std::nullopt};
    fs::path firstPath = writer.write(first, result, std::nullopt, std::nullopt);
    fs::path secondPath = writer.write(second, result, std::nullopt, std::nullopt);
    EXPECT_EQ(firstPath.filename(), "ep42.md");
    EXPECT_NE(secondPath, firstPath);
    EXPECT_TRUE(secondPath.filename().string().starts_with("ep42-"));
    EXPECT_TRUE(fs::exists(secondPath.parent_path() / (secondPath.stem().string() + ".srt")));
    EXPECT_NE(readFile(firstPath).find("guid: \"Ep:42\""), std::string::npos);
    EXPECT_NE(readFile(secondPath).find("guid: \"ep42\""), std::string::npos);
    // Writing an episode again replaces its own file.
    EXPECT_EQ(writer.write(second, result, std::nullopt, std::nullopt), secondPath);
    EXPECT_EQ(writer.write(first, result, std::nullopt, std::nullopt), firstPath);
}

TEST(MarkdownLibraryWriter, AnUnwritableExportRootIsLoggedAndSkipped) {
    TempDir root;
    testsupport::writeFile(root / "not-a-folder", "x");
    auto writer = writerInto(root / "out", false, {root / "not-a-folder", root / "good"});
    fs::path written = writer.write(podcastEpisode(), spokenTranscript(), std::nullopt, std::nullopt);
    EXPECT_TRUE(fs::exists(written));
    EXPECT_TRUE(fs::exists(root / "good" / "mein-podcast" / "ep42.md"));
    EXPECT_TRUE(logged("Knowledge-Hub: export failed (skipped)", (root / "not-a-folder" / "mein-podcast" / "ep42.md").string()));
}

TEST(MarkdownLibraryWriter, AtomicWriteReplacesAndReportsFailures) {
    TempDir root;
    const fs::path target = root / "a.md";
    testsupport::writeFile(root / "a.md.part", "left by a crash");
    MarkdownLibraryWriter::atomicWrite("one", target);
    MarkdownLibraryWriter::atomicWrite("two", target);
    EXPECT_EQ(readFile(target), "two");
    EXPECT_FALSE(fs::exists(root / "a.md.part"));

    try {
        MarkdownLibraryWriter::atomicWrite("bad \xC3", target);
        FAIL() << "invalid UTF-8 was written";
    } catch (const PipelineError& error) {
        EXPECT_EQ(error.kind(), PipelineError::Kind::permanent);
        EXPECT_STREQ(error.what(), "Failed to encode content as UTF-8");
    }
    try {
        MarkdownLibraryWriter::atomicWrite("x", root / "missing" / "b.md");
        FAIL() << "a write into a missing folder succeeded";
    } catch (const PipelineError& error) {
        EXPECT_EQ(error.kind(), PipelineError::Kind::transient);
        EXPECT_TRUE(std::string(error.what()).starts_with("Disk write failed: ")) << error.what();
    }
    EXPECT_EQ(readFile(target), "two");
}

TEST(MarkdownLibraryWriter, RoutesEpisodesByKind) {
    Episode episode;
    EXPECT_FALSE(MarkdownLibraryWriter::isImagePost(episode));
    episode.igKind = "post";
    EXPECT_TRUE(MarkdownLibraryWriter::isImagePost(episode));
    episode.mediaType = "video";
    EXPECT_FALSE(MarkdownLibraryWriter::isImagePost(episode));
    episode.mediaType = "image";
    episode.igKind = "reel";
    EXPECT_TRUE(MarkdownLibraryWriter::isImagePost(episode));
}
