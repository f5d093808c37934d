#include "QuillaryCore/Pipeline/Engines/MarkdownLibraryWriter.hpp"

#include <gtest/gtest.h>

#include "QuillaryCore/Pipeline/PipelineError.hpp"
#include "tests/TestSupport/TempDir.hpp"

using namespace quillary;
using testsupport::readFile;
using testsupport::TempDir;
namespace fs = std::filesystem;

namespace {

TranscriptionSegment segment(double start, double end, std::string text, std::optional<int> speaker = std::nullopt) {
    return TranscriptionSegment{start, end, std::move(text), std::nullopt, std::nullopt, speaker};
}

}  // namespace

TEST(SpeakerLabels, BodyGroupsConsecutiveTurnsUnderOneHeading) {
    EXPECT_EQ(MarkdownLibraryWriter::annotateBodyWithSpeakers(
                  "plain", {segment(0, 1, "a", 0), segment(1, 2, "b", 0), segment(2, 3, "c", 1), segment(3, 4, "d", 0)}),
              "**Sprecher 1**\n\na\nb\n\n**Sprecher 2**\n\nc\n\n**Sprecher 1**\n\nd");
    EXPECT_EQ(MarkdownLibraryWriter::annotateBodyWithSpeakers(
                  "plain", {segment(0, 1, "a", 0), segment(1, 2, "loose"), segment(2, 3, "b", 0), segment(3, 4, "", 1)}),
              "**Sprecher 1**\n\na\nloose\nb\n\n**Sprecher 2**\n");
    EXPECT_EQ(MarkdownLibraryWriter::annotateBodyWithSpeakers("plain body", {segment(0, 1, "a")}), "plain body");
}

TEST(SpeakerLabels, SrtMarksEveryLineOfACue) {
    EXPECT_EQ(MarkdownLibraryWriter::buildSRTWithSpeakers({segment(0, 1, "one\n   ", 2), segment(1, 2, "", 0),
                                                            segment(2, 3, "bare")}),
              "1\n00:00:00,000 --> 00:00:01,000\n[S3] one\n[S3]    \n\n2\n00:00:01,000 --> 00:00:02,000\n[S1] \n\n"
              "3\n00:00:02,000 --> 00:00:03,000\nbare\n");
    EXPECT_EQ(MarkdownLibraryWriter::annotateBodyWithSpeakers("", {segment(0, 1, "one\n   ", 2)}),
              "**Sprecher 3**\n\none");
}

TEST(SpeakerLabels, SidecarAndLabels) {
    EXPECT_EQ(MarkdownLibraryWriter::speakerSidecar({segment(0, 1, "a")}), std::nullopt);
    auto entries = MarkdownLibraryWriter::speakerSidecar({segment(0.25, 1, "a", 1), segment(1, 2, "b"), segment(2, 3, "c", 0)});
    ASSERT_TRUE(entries);
    EXPECT_EQ(MarkdownLibraryWriter::encodeSpeakerSidecar(*entries),
              R"([{"end":1,"speaker":1,"start":0.25},{"end":3,"speaker":0,"start":2}])");
    EXPECT_THROW(MarkdownLibraryWriter::encodeSpeakerSidecar({SpeakerSidecarEntry{0, std::nan(""), 0}}), PipelineError);
    EXPECT_EQ(MarkdownLibraryWriter::speakerLabelsOKF({segment(0, 1, "a", 1), segment(1, 2, "b", 0), segment(2, 3, "c", 1)}),
              (std::vector<std::string>{"Speaker 2", "Speaker 1"}));
    EXPECT_TRUE(MarkdownLibraryWriter::speakerLabelsOKF({}).empty());
}

TEST(KnowledgeNote, IsByteExact) {
    Episode episode;
    episode.title = "A \\\" title";
    episode.mp3Url = "https://x.test/a.mp3";
    episode.showSlug = "Caf\u00E9 Gespr\u00E4che";
    episode.pubDate = "2024-05-01";
    episode.transcriptOrigin = "captions:auto";
    EXPECT_EQ(MarkdownLibraryWriter::renderOKF(episode, "podcast",
                                               {segment(3725.9, 3730, " Hello ", 0), segment(-1, 0, "start", 1),
                                                segment(5, 6, " \n ", 0), segment(7, 8, "none")},
                                               true, "unused"),
              "---\ntype: reference\ntitle: \"A \\\\\\\" title\"\nresource: \"https://x.test/a.mp3\"\n"
              "source: \"podcast\"\nspeakers: [\"Speaker 1\", \"Speaker 2\"]\ntags: [transcript, cafe-gesprache]\n"
              "timestamp: \"2024-05-01\"\norigin: \"captions:auto\"\n---\n\n"
              "# A \\\" title\n\n## Transcript\n\n"
              "**[62:05]** Speaker 1: Hello\n**[00:00]** Speaker 2: start\n**[00:07]** none\n");
}

TEST(KnowledgeNote, WithoutSpeakersOrSegments) {
    Episode episode;
    episode.title = "T";
    episode.showSlug = "s";
    const auto now = std::chrono::sys_days(std::chrono::year(2025) / 3 / 1) + std::chrono::hours(18) +
                     std::chrono::minutes(4) + std::chrono::seconds(5) + std::chrono::milliseconds(123);
    const std::string head =
        "---\ntype: reference\ntitle: \"T\"\nresource: \"\"\nsource: \"youtube\"\ntags: [transcript, s]\n"
        "timestamp: \"2025-03-01T18:04:05.123Z\"\n---\n\n# T\n\n## Transcript\n\n";
    EXPECT_EQ(MarkdownLibraryWriter::renderOKF(episode, "youtube", {segment(1, 2, "x", 0)}, false, "", now),
              head + "**[00:01]** x\n");
    EXPECT_EQ(MarkdownLibraryWriter::renderOKF(episode, "youtube", {}, false, "  fallback \n", now), head + "fallback\n");
    EXPECT_EQ(MarkdownLibraryWriter::renderOKF(episode, "youtube", {}, false, " \n ", now), head);
    EXPECT_EQ(MarkdownLibraryWriter::renderOKF(episode, "youtube", {segment(1, 2, "  ")}, false, "x", now), head);
}

TEST(InstagramNote, WritesOneNotePerPostInAProfileFolder) {
    TempDir root;
    MarkdownLibraryWriter writer(root / "out", Sidecars::all(), {root / "hub"});
    Episode post;
    post.guid = "ig:ABC";
    post.showSlug = "ig-jane";
    post.title = "Sunday: brunch";
    post.pubDate = "2024-06-02";
    post.igProfile = "jane.doe";
    post.igShortcode = "C0de_1";
    post.igKind = "";
    post.mediaType = "image";
    post.description = "Line one\nLine two";
    fs::path written = writer.write(post, TranscriptionResult{"ignored", {}, std::nullopt, std::nullopt},
                                    std::string("OCR line"), std::nullopt);
    EXPECT_EQ(written, root / "out" / "janedoe" / "C0de_1.md");
    const std::string note = readFile(written);
    EXPECT_EQ(note,
              "---\nig_profile: janedoe\nig_shortcode: C0de_1\nig_kind: \"\"\ntitle: \"Sunday: brunch\"\n"
              "pub_date: \"2024-06-02\"\nshow_slug: ig-jane\n---\n\n## Caption\n\nLine one\nLine two\n\n## OCR\n\nOCR line\n");
    EXPECT_EQ(readFile(root / "hub" / "janedoe" / "C0de_1.md"), note);
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(written.parent_path())) files.push_back(entry.path());
    EXPECT_EQ(files, std::vector<fs::path>{written});  // no sidecars for image posts
}

TEST(InstagramNote, FallsBackToShowAndSlugWithPlaceholders) {
    TempDir root;
    MarkdownLibraryWriter writer(root.path(), Sidecars{}, {});
    Episode post;
    post.guid = "Post:77";
    post.showSlug = "insta.show";
    post.title = "t";
    post.mediaType = "image";
    post.description = "";
    fs::path written = writer.write(post, std::nullopt, std::string(), std::nullopt);
    EXPECT_EQ(written, root / "instashow" / "post77.md");
    EXPECT_EQ(readFile(written),
              "---\nig_profile: instashow\nig_shortcode: post77\ntitle: t\npub_date: \"\"\nshow_slug: insta.show\n---\n\n"
              "## Caption\n\n_(no caption)_\n\n## OCR\n\n_(no OCR text)_\n");
    EXPECT_EQ(writer.write(post, std::nullopt, std::string("new"), std::nullopt), written);
    EXPECT_TRUE(readFile(written).ends_with("## OCR\n\nnew\n"));
}
