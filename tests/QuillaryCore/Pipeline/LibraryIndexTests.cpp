#include "QuillaryCore/Pipeline/LibraryIndex.hpp"

#include <gtest/gtest.h>

#include "QuillaryCore/Pipeline/Engines/MarkdownLibraryWriter.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace quillary {
namespace {
namespace fs = std::filesystem;

Episode episode(const std::string& guid, const std::string& title, const std::string& show = "Harbor Show") {
    Episode made;
    made.guid = guid;
    made.title = title;
    made.showSlug = show;
    return made;
}

TEST(LibraryIndexTest, FrontmatterReaderCases) {
    struct Case {
        const char* text;
        LibraryIndex::Frontmatter expected;
    };
    const Case cases[] = {
        {"---\ntitle: \"A: B\"\nguid: g1\n---\ntitle: later\n", {{"title", "A: B"}, {"guid", "g1"}}},
        {"---  \nguid:\nguidance: x\ntitle:NoBlank\n---\n", {{"title", "NoBlank"}}},
        {"\n---\nguid: g\n---\n", {}},
        {"---\r\nguid: g\r\n---\r\n", {}},
        {"---\nguid: g\ntranscribed_at: '2024-01-01'\n", {{"guid", "g"}, {"transcribed_at", "2024-01-01"}}},
        // Values read as YAML reads them: escapes undone, quotes that belong to the value kept.
        {"---\nguid: \"say \\\"hi\\\"\\nthere\"\ntitle: 'it''s'\n---\n",
         {{"guid", "say \"hi\"\nthere"}, {"title", "it's"}}},
        {"---\nguid: \"quoted\"  \ntitle: It's \"Live\"\n---\n", {{"guid", "quoted"}, {"title", "It's \"Live\""}}},
        // A quoted value that does not close, and an empty one, give nothing.
        {"---\nguid: \"open\ntitle: \"\"\n---\n", {}},
    };
    testsupport::TempDir dir;
    for (const Case& test : cases) {
        testsupport::writeFile(dir / "t.md", test.text);
        EXPECT_EQ(LibraryIndex::extractFrontmatter(dir / "t.md"), test.expected) << test.text;
    }
    EXPECT_TRUE(LibraryIndex::extractFrontmatter(dir / "missing.md").empty());
    // Only what lies inside the first 2048 bytes counts.
    testsupport::writeFile(dir / "long.md", "---\nguid: g\n" + std::string(2100, 'x') + "\ntitle: late\n---\n");
    EXPECT_EQ(LibraryIndex::extractFrontmatter(dir / "long.md"), (LibraryIndex::Frontmatter{{"guid", "g"}}));
}

TEST(LibraryIndexTest, BulkResolverMatchesSlugGuidAndTitleAcrossRoots) {
    testsupport::TempDir first;
    testsupport::TempDir second;
    const std::string folder = "harbor-show";
    Episode stored = episode("stored", "Stored");
    stored.transcriptPath = "/nowhere/stored.md";  // trusted without touching the disk
    Episode bySlug = episode("Slug-Guid", "By slug");
    Episode byGuid = episode("guid-2", "By guid");
    Episode byTitle = episode("guid-3", "It's  the Title!");
    Episode nowhere = episode("guid-4", "Nowhere");
    Episode onlySecond = episode("guid-5", "Second root");
    testsupport::writeFile(first / folder / (MarkdownLibraryWriter::makeSlug(bySlug) + ".md"), "no front matter");
    testsupport::writeFile(first / folder / "other.md", "---\nguid: guid-2\n---\n");
    testsupport::writeFile(first / folder / "titled.md", "---\ntitle: its the title\n---\n");
    testsupport::writeFile(first / folder / "index.md", "---\nguid: guid-4\n---\n");
    testsupport::writeFile(first / folder / "upper.MD", "---\nguid: guid-4\n---\n");
    testsupport::writeFile(second / folder / (MarkdownLibraryWriter::makeSlug(onlySecond) + ".md"), "x");

    std::vector<std::pair<std::int64_t, std::int64_t>> steps;
    const auto found = LibraryIndex::resolveTranscriptURLs(
        {stored, bySlug, byGuid, byTitle, nowhere, onlySecond}, {first.path(), second.path()},
        [&](std::int64_t done, std::int64_t total) { steps.emplace_back(done, total); },
        LibraryIndex::extractFrontmatter, true);
    EXPECT_EQ(found.at("stored"), fs::path("/nowhere/stored.md"));
    EXPECT_EQ(found.at("Slug-Guid"), first / folder / (MarkdownLibraryWriter::makeSlug(bySlug) + ".md"));
    EXPECT_EQ(found.at("guid-2"), first / folder / "other.md");
    EXPECT_EQ(found.at("guid-3"), first / folder / "titled.md");
    EXPECT_EQ(found.at("guid-5"), second / folder / (MarkdownLibraryWriter::makeSlug(onlySecond) + ".md"));
    EXPECT_FALSE(found.contains("guid-4"));
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.back(), std::make_pair(std::int64_t{6}, std::int64_t{6}));
}

// A transcript whose file no longer carries its slug is found by what its
// front matter says, read back exactly as the library writer wrote it.
TEST(LibraryIndexTest, WrittenGuidsAndTitlesFindTheirFileWithQuotesColonsAndLineBreaks) {
    struct Case {
        const char* form;
        std::string mediaURL;
        std::string titleWhenResolving;  // the podcast form is found by guid, the YouTube form (no guid) by title
    };
    const std::string tricky = "Ep \"7\": it's\nlive \\ 'now'";
    const Case cases[] = {
        {"podcast form", "https://cdn.example.com/7.mp3", "Renamed in the feed since"},
        {"YouTube form", "https://youtu.be/abc", tricky},
    };
    for (const Case& test : cases) {
        testsupport::TempDir root;
        Episode written = episode(tricky, tricky);
        written.mp3Url = test.mediaURL;
        const fs::path file =
            MarkdownLibraryWriter(root.path(), Sidecars{}, {}).write(written, std::nullopt, std::nullopt, std::nullopt);
        const fs::path renamed = file.parent_path() / "renamed.md";
        fs::rename(file, renamed);

        const auto found =
            LibraryIndex::resolveTranscriptURLs({episode(tricky, test.titleWhenResolving)}, {root.path()}, {},
                                                LibraryIndex::extractFrontmatter, true);
        EXPECT_EQ(found.contains(tricky) ? found.at(tricky) : fs::path(), renamed) << test.form;
    }
}

TEST(LibraryIndexTest, WithoutScanOnlyStoredPathsCount) {
    testsupport::TempDir dir;
    Episode empty = episode("e", "E");
    empty.transcriptPath = "";
    testsupport::writeFile(dir / "harbor-show" / (MarkdownLibraryWriter::makeSlug(empty) + ".md"), "x");
    int calls = 0;
    const auto found = LibraryIndex::resolveTranscriptURLs(
        {empty}, {dir.path()}, [&](std::int64_t, std::int64_t) { ++calls; }, LibraryIndex::extractFrontmatter, false);
    EXPECT_TRUE(found.empty());
    EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace quillary
