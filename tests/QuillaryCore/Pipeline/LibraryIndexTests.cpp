#include "QuillaryCore/Pipeline/LibraryIndex.hpp"

#include <gtest/gtest.h>

#include "QuillaryCore/Foundation/Paths.hpp"
#include "QuillaryCore/Pipeline/Engines/MarkdownLibraryWriter.hpp"
#include "QuillaryCore/State/StateStore.hpp"
#include "QuillaryCore/Transcription/FrontMatterValue.hpp"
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

// What the writer's quoting puts down reads back as exactly that text.
TEST(LibraryIndexTest, FrontmatterValuesRoundTripTheWritersQuoting) {
    testsupport::TempDir dir;
    for (const std::string value : {"plain", "'single'", "\"double\"", "it's", "a: b", "line\nbreak", "back\\slash",
                                    "# not a comment", "  padded  "}) {
        for (const std::string& written : {FrontMatterValue::quoted(value), FrontMatterValue::plainOrQuoted(value)}) {
            testsupport::writeFile(dir / "t.md", "---\nguid: " + written + "\n---\n");
            EXPECT_EQ(LibraryIndex::extractFrontmatter(dir / "t.md"), (LibraryIndex::Frontmatter{{"guid", value}}))
                << written;
        }
    }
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
// front matter says, read back exactly as the library writer wrote it, by
// every resolver.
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
        testsupport::TempDir empty;
        // A show slug that is its own folder name, so the whole-library index looks in the same folder.
        Episode written = episode(tricky, tricky, "harbor-show");
        written.mp3Url = test.mediaURL;
        const fs::path file =
            MarkdownLibraryWriter(root.path(), Sidecars{}, {}).write(written, std::nullopt, std::nullopt, std::nullopt);
        const fs::path renamed = file.parent_path() / "renamed.md";
        fs::rename(file, renamed);
        const Episode resolving = episode(tricky, test.titleWhenResolving, "harbor-show");

        const auto found = LibraryIndex::resolveTranscriptURLs({resolving}, {root.path()}, {},
                                                               LibraryIndex::extractFrontmatter, true);
        EXPECT_EQ(found.contains(tricky) ? found.at(tricky) : fs::path(), renamed) << test.form;
        EXPECT_EQ(LibraryIndex::resolveTranscriptURL(resolving, root.path()), renamed) << test.form;
        EXPECT_EQ(LibraryIndex::resolveTranscriptURL(resolving, std::vector<fs::path>{empty.path(), root.path()}),
                  (LibraryIndex::FoundTranscript{renamed, root.path()}))
            << test.form;
        EXPECT_EQ(LibraryIndex(root.path(), {resolving}).indexedEpisodes(),
                  (std::vector<IndexedEpisode>{{resolving, renamed}}))
            << test.form;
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

// One show folder under one root, filed as the library writer files, with
// the files that must not be taken beside those that must.
class LibraryFolderTest : public ::testing::Test {
protected:
    testsupport::TempDir root;
    const fs::path folder = root / "harbor-show";

    // Filed by the writer under the file slug; with the OKF sidecar beside it.
    fs::path file(const Episode& written, const std::string& mediaURL = "https://cdn.example.com/a.mp3") const {
        Episode copy = written;
        copy.mp3Url = mediaURL;
        Sidecars okf;
        okf.okf = true;
        return MarkdownLibraryWriter(root.path(), okf, {}).write(copy, TranscriptionResult{"Hello.", {}, std::nullopt, std::nullopt}, std::nullopt,
                                                                 std::nullopt);
    }
    // Filed by the writer, then renamed away from its slug.
    fs::path renamed(const Episode& written, const std::string& name,
                     const std::string& mediaURL = "https://cdn.example.com/a.mp3") const {
        const fs::path target = folder / name;
        fs::rename(file(written, mediaURL), target);
        fs::remove(folder / (MarkdownLibraryWriter::makeSlug(written) + ".okf.md"));
        return target;
    }
};

TEST_F(LibraryFolderTest, TheSingleRootResolverTakesStoredPathSlugGuidThenAnUnclaimedTitle) {
    const fs::path bySlug = file(episode("Slug-Ep", "By slug"));
    const fs::path byGuid = renamed(episode("guid-ep", "Old title"), "moved.md");
    // The YouTube form names no guid, so its title may find it.
    const fs::path byTitle = renamed(episode("yt-ep", "Tide & Time!"), "clip.md", "https://youtu.be/abc");
    const fs::path elsewhere = root / "elsewhere.md";
    testsupport::writeFile(elsewhere, "x");
    file(episode("stored-ep", "Stored"));
    file(episode("gone-ep", "Gone"));
    testsupport::writeFile(folder / "claimed.md", "---\nguid: someone-else\ntitle: Shared Title\n---\n");
    testsupport::writeFile(folder / "punct.md", "---\ntitle: \"?!\"\n---\n");
    testsupport::writeFile(folder / "crlf.md", "---\r\nguid: crlf-ep\r\n---\r\n");
    testsupport::writeFile(folder / "long.md", "---\nnote: " + std::string(2100, 'x') + "\nguid: late-ep\n---\n");
    testsupport::writeFile(folder / "index.md", "---\nguid: index-ep\n---\n");
    testsupport::writeFile(folder / "upper.MD", "---\nguid: upper-ep\n---\n");
    testsupport::writeFile(folder / "okf-ep.okf.md", "no front matter");

    Episode stored = episode("stored-ep", "Stored");
    stored.transcriptPath = elsewhere.string();  // wins over the file under its slug
    Episode gone = episode("gone-ep", "Gone");
    gone.transcriptPath = (root / "deleted.md").string();  // falls through to the folder
    struct Case {
        const char* what;
        Episode episode;
        std::optional<fs::path> expected;
    };
    const Case cases[] = {
        {"stored path", stored, elsewhere},
        {"stored path to a deleted file", gone, folder / "gone-ep.md"},
        {"file slug, not its OKF sidecar", episode("Slug-Ep", "Renamed"), bySlug},
        {"front-matter guid", episode("guid-ep", "New title"), byGuid},
        {"title, any case and punctuation", episode("yt-ep-renamed", "tide time"), byTitle},
        {"a title in a file that names another guid", episode("orphan", "Shared Title"), std::nullopt},
        {"a title that normalizes to nothing", episode("quiet", "\xE2\x80\xA6"), std::nullopt},
        {"CR LF front matter", episode("crlf-ep", "Crlf"), std::nullopt},
        {"a guid past the 2048-byte cut", episode("late-ep", "Late"), std::nullopt},
        {"index.md, by guid or by slug", episode("index-ep", "Index"), std::nullopt},
        {"index.md as a slug", episode("index", "Index"), std::nullopt},
        {"upper-case extension", episode("upper-ep", "Upper"), std::nullopt},
        {"an OKF stem is no slug", episode("okf-ep", "Okf"), std::nullopt},
        {"another show's folder", episode("guid-ep", "Old title", "Other Show"), std::nullopt},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(LibraryIndex::resolveTranscriptURL(test.episode, root.path()), test.expected) << test.what;
    }
}

TEST_F(LibraryFolderTest, SeveralRootsAreTriedInOrderAndNameTheRootThatHeldTheFile) {
    testsupport::TempDir second;
    const fs::path first = file(episode("both", "Both"));
    MarkdownLibraryWriter(second.path(), Sidecars{}, {}).write(episode("both", "Both"), std::nullopt, std::nullopt,
                                                               std::nullopt);
    const fs::path onlySecond = MarkdownLibraryWriter(second.path(), Sidecars{}, {})
                                    .write(episode("second", "Second"), std::nullopt, std::nullopt, std::nullopt);
    Episode stored = episode("stored", "Stored");
    stored.transcriptPath = onlySecond.string();
    const std::vector<fs::path> roots = {root.path(), second.path()};

    using Found = LibraryIndex::FoundTranscript;
    EXPECT_EQ(LibraryIndex::resolveTranscriptURL(episode("both", "Both"), roots), (Found{first, root.path()}));
    EXPECT_EQ(LibraryIndex::resolveTranscriptURL(episode("second", "Second"), roots), (Found{onlySecond, second.path()}));
    // A stored path does not depend on the root: it comes with the first.
    EXPECT_EQ(LibraryIndex::resolveTranscriptURL(stored, roots), (Found{onlySecond, root.path()}));
    EXPECT_EQ(LibraryIndex::resolveTranscriptURL(episode("none", "None"), roots), std::nullopt);
    EXPECT_EQ(LibraryIndex::resolveTranscriptURL(episode("both", "Both"), std::vector<fs::path>{}), std::nullopt);
}

TEST_F(LibraryFolderTest, TheBulkResolverTakesNoClaimedOrEmptyTitle) {
    testsupport::writeFile(folder / "claimed.md", "---\nguid: someone-else\ntitle: Shared Title\n---\n");
    testsupport::writeFile(folder / "punct.md", "---\ntitle: \"?!\"\n---\n");
    testsupport::writeFile(folder / "free.md", "---\ntitle: Free Title\n---\n");
    std::vector<std::pair<std::int64_t, std::int64_t>> steps;
    const auto found = LibraryIndex::resolveTranscriptURLs(
        {episode("orphan", "Shared Title"), episode("quiet", "?"), episode("free", "free title")}, {root.path()},
        [&](std::int64_t done, std::int64_t total) { steps.emplace_back(done, total); },
        LibraryIndex::extractFrontmatter, true);
    EXPECT_EQ(found, (std::map<std::string, fs::path>{{"free", folder / "free.md"}}));
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.back(), std::make_pair(std::int64_t{3}, std::int64_t{3}));
}

// The whole-library index looks in the folder named by the show slug itself
// and prefers the slug, then the guid anywhere, then an existing stored path,
// then an unclaimed title of the show's own folder.
TEST_F(LibraryFolderTest, TheWholeLibraryIndexPrefersSlugThenGuidThenStoredPathThenTitle) {
    const fs::path bySlug = file(episode("a", "A"));
    testsupport::writeFile(folder / "claims-a.md", "---\nguid: a\n---\n");
    const fs::path guidElsewhere = root / "other-folder" / "b-file.md";
    testsupport::writeFile(guidElsewhere, "---\nguid: b\n---\n");
    const fs::path outside = root / "outside.md";
    testsupport::writeFile(outside, "x");
    testsupport::writeFile(folder / "stored-title.md", "---\ntitle: Stored\n---\n");
    testsupport::writeFile(folder / "titled.md", "---\ntitle: Titled One\n---\n");
    testsupport::writeFile(root / "other-folder" / "foreign.md", "---\ntitle: Foreign\n---\n");
    testsupport::writeFile(folder / "claimed.md", "---\nguid: someone-else\ntitle: Claimed\n---\n");
    testsupport::writeFile(folder / "punct.md", "---\ntitle: \"!!\"\n---\n");
    testsupport::writeFile(folder / "index.md", "---\nguid: index-ep\n---\n");
    testsupport::writeFile(root / ".hidden" / "h.md", "---\nguid: hidden-ep\n---\n");

    Episode stored = episode("c", "Stored", "harbor-show");
    stored.transcriptPath = outside.string();
    Episode gone = episode("d", "Stored", "harbor-show");
    gone.transcriptPath = (root / "deleted.md").string();
    const std::vector<Episode> episodes = {
        episode("a", "Titled One", "harbor-show"), episode("b", "B", "harbor-show"), stored, gone,
        episode("e", "titled one", "harbor-show"), episode("f", "Foreign", "harbor-show"),
        episode("g", "Claimed", "harbor-show"),    episode("h", "?", "harbor-show"),
        episode("index-ep", "I", "harbor-show"),   episode("hidden-ep", "H", "harbor-show"),
        episode("a", "A", "Harbor Show"),
    };
    const std::vector<std::optional<fs::path>> expected = {
        bySlug, guidElsewhere, outside, folder / "stored-title.md", folder / "titled.md", std::nullopt, std::nullopt,
        std::nullopt, std::nullopt, std::nullopt,
        folder / "claims-a.md",  // by guid: the folder "Harbor Show" does not exist
    };
    const LibraryIndex index(root.path(), episodes);
    const std::vector<IndexedEpisode> indexed = index.indexedEpisodes();
    ASSERT_EQ(indexed.size(), episodes.size());
    for (std::size_t i = 0; i < episodes.size(); ++i) {
        EXPECT_EQ(indexed[i].episode, episodes[i]) << i;
        if (i + 1 == episodes.size()) {
            // Two files name guid "a"; which of them the guid lookup holds is not defined.
            EXPECT_TRUE(indexed[i].transcriptURL == bySlug || indexed[i].transcriptURL == expected[i]) << i;
        } else {
            EXPECT_EQ(indexed[i].transcriptURL, expected[i]) << i;
        }
    }
    const auto byShow = index.episodesByShow();
    EXPECT_EQ(byShow.size(), 2u);
    EXPECT_EQ(byShow.at("harbor-show").size(), episodes.size() - 1);
    EXPECT_EQ(byShow.at("harbor-show")[2], indexed[2]);
    EXPECT_EQ(byShow.at("Harbor Show"), (std::vector<IndexedEpisode>{indexed.back()}));

    EXPECT_EQ(LibraryIndex(root / "missing", episodes).indexedEpisodes().front(),
              (IndexedEpisode{episodes.front(), std::nullopt}));
}

TEST(LibraryIndexLoad, ReadsTheOutputFolderFromTheSettingsAndEveryEpisodeNewestFirst) {
    testsupport::TempDir dir;
    StateStore store(dir / "state.sqlite", true);
    Episode older = episode("old", "Old");
    older.pubDate = "2024-01-01T00:00:00Z";
    older.mp3Url = "https://cdn.example.com/old.mp3";
    older.statusText = "done";
    Episode newer = older;
    newer.guid = "new";
    newer.pubDate = "2024-02-01T00:00:00Z";
    store.episodes().upsert(older);
    store.episodes().upsert(newer);
    Settings settings;
    settings.outputRoot = "~/Library Out";
    StateReader reader(dir / "state.sqlite");

    const LibraryIndex index = LibraryIndex::load(settings, reader);
    EXPECT_EQ(index.outputRoot, Paths::expandingTilde("~/Library Out"));
    EXPECT_NE(index.outputRoot.string().front(), '~');
    EXPECT_EQ(index.episodes, (std::vector<Episode>{newer, older}));
}

}  // namespace
}  // namespace quillary
