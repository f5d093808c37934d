#include "QuillaryCore/State/Watchlist.hpp"

#include <chrono>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "Platform/YAML/DecodingError.hpp"
#include "Platform/YAML/YAMLError.hpp"
#include "QuillaryCore/State/WatchlistFileCoordinator.hpp"
#include "tests/TestSupport/TempDir.hpp"

using namespace quillary;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

Show makeShow(const std::string& slug, const std::string& artwork = "") {
    Show show;
    show.slug = slug;
    show.title = "Title " + slug;
    show.rss = "https://feeds.example/" + slug;
    show.artworkUrl = artwork;
    return show;
}

Watchlist listOf(std::size_t count, const std::string& artwork = "") {
    Watchlist watchlist;
    for (std::size_t i = 0; i < count; ++i) watchlist.shows.push_back(makeShow(fmt::format("show-{}", i), artwork));
    return watchlist;
}

std::vector<std::string> filesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

std::int64_t nowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

Watchlist::WriteError refusal(const Watchlist& watchlist, const std::filesystem::path& url) {
    try {
        watchlist.saveAtomic(url, false);
    } catch (const Watchlist::WriteError& error) {
        return error;
    }
    ADD_FAILURE() << "the save was not refused";
    return Watchlist::WriteError(Watchlist::WriteError::Kind::refusedDestructiveWrite, "", std::nullopt);
}

}  // namespace

TEST(Watchlist, AMissingFileIsAnEmptyListAndTheFirstSaveCreatesIt) {
    TempDir dir;
    auto url = dir / "data/folder/watchlist.yaml";
    EXPECT_TRUE(Watchlist::load(url).shows.empty());
    Watchlist watchlist = listOf(2);
    watchlist.saveAtomic(url, false);
    EXPECT_EQ(Watchlist::load(url), watchlist);
    EXPECT_EQ(readFile(url), watchlist.yamlString());
    EXPECT_EQ(filesIn(url.parent_path()), std::vector<std::string>{"watchlist.yaml"});
}

TEST(Watchlist, FileLayoutRules) {
    TempDir dir;
    auto url = dir / "watchlist.yaml";
    writeFile(url, "");
    EXPECT_THROW(Watchlist::load(url), platform::yaml::DecodingError);
    writeFile(url, "other: 1\n");
    EXPECT_THROW(Watchlist::load(url), platform::yaml::DecodingError);
    writeFile(url, "shows: [{slug: a, title: A}]\n");
    EXPECT_THROW(Watchlist::load(url), platform::yaml::DecodingError);
    writeFile(url, "shows: \xFF\n");
    EXPECT_THROW(Watchlist::load(url), platform::yaml::YAMLError);
    writeFile(url, "shows: []\n");
    EXPECT_TRUE(Watchlist::load(url).shows.empty());

    writeFile(url, "version: 2\nshows:\n- {slug: a, title: A, rss: x}\n");
    Watchlist loaded = Watchlist::load(url);
    ASSERT_EQ(loaded.shows.size(), 1u);
    loaded.saveAtomic(url, false);
    EXPECT_EQ(readFile(url).find("version"), std::string::npos);
    EXPECT_EQ(Watchlist{}.yamlString(), "shows: []\n");
}

TEST(Watchlist, DrasticShrinkRule) {
    struct Case {
        std::size_t onDisk, next;
        bool drastic;
    };
    const Case cases[] = {{4, 1, true},   {4, 2, false}, {5, 2, true}, {6, 3, false},
                          {100, 49, true}, {3, 0, false}, {10, 8, false}, {12, 3, true}, {4, 5, false}};
    for (const Case& c : cases) EXPECT_EQ(Watchlist::isDrasticShrink(c.onDisk, c.next), c.drastic) << c.onDisk << "→" << c.next;
}

TEST(Watchlist, ARefusedShrinkLeavesTheFileAndABackup) {
    TempDir dir;
    auto url = dir / "watchlist.yaml";
    listOf(12).saveAtomic(url, false);
    std::string fuller = readFile(url);
    std::int64_t before = nowSeconds();
    Watchlist::WriteError error = refusal(listOf(3), url);
    std::int64_t after = nowSeconds();

    EXPECT_EQ(error.kind(), Watchlist::WriteError::Kind::refusedDestructiveWrite);
    EXPECT_EQ(error.reason(), "drastic shrink 12\u21923 shows");
    EXPECT_EQ(std::string_view(error.reason()).substr(0, 15), "drastic shrink ");
    ASSERT_TRUE(error.backup());
    bool named = false;
    for (std::int64_t s = before; s <= after; ++s) named = named || *error.backup() == fmt::format("watchlist.pre-shrink-{}.bak", s);
    EXPECT_TRUE(named) << *error.backup();
    EXPECT_EQ(readFile(dir / *error.backup()), fuller);
    EXPECT_EQ(Watchlist::load(url).shows.size(), 12u);

    // A second refusal in the same second names the same backup.
    std::int64_t second = nowSeconds();
    Watchlist::WriteError again = refusal(listOf(2), url);
    bool sameSecond = nowSeconds() == second && *error.backup() == fmt::format("watchlist.pre-shrink-{}.bak", second);
    if (sameSecond) {
        EXPECT_EQ(again.backup(), error.backup());
    }

    listOf(3).saveAtomic(url, true);
    EXPECT_EQ(Watchlist::load(url).shows.size(), 3u);
    EXPECT_EQ(readFile(dir / *error.backup()), fuller);
}

TEST(Watchlist, SmallShrinksPass) {
    TempDir dir;
    auto url = dir / "watchlist.yaml";
    listOf(4).saveAtomic(url, false);
    listOf(2).saveAtomic(url, false);
    EXPECT_EQ(Watchlist::load(url).shows.size(), 2u);
    listOf(3).saveAtomic(url, false);
    listOf(0).saveAtomic(url, false);
    EXPECT_TRUE(Watchlist::load(url).shows.empty());
    listOf(4).saveAtomic(url, false);
    EXPECT_THROW(listOf(1).save(url, false), Watchlist::WriteError);
}

TEST(Watchlist, BlankingArtworkOfSurvivingShowsIsRefused) {
    TempDir dir;
    auto url = dir / "watchlist.yaml";
    Watchlist onDisk = listOf(9, "https://img.example/a.png");
    onDisk.shows[8].artworkUrl = " ";
    onDisk.saveAtomic(url, false);

    Watchlist one = onDisk;
    one.shows[2].artworkUrl = " \t";
    EXPECT_EQ(refusal(one, url).reason(), "would blank artwork on 1 surviving show(s): show-2");

    Watchlist seven = onDisk;
    for (std::size_t i = 0; i < 7; ++i) seven.shows[i].artworkUrl.clear();
    seven.shows.erase(seven.shows.begin() + 7);  // a removed show does not count
    EXPECT_EQ(refusal(seven, url).reason(),
              "would blank artwork on 7 surviving show(s): show-0,show-1,show-2,show-3,show-4");

    Watchlist alreadyBlank = onDisk;
    alreadyBlank.shows[8].artworkUrl.clear();
    alreadyBlank.saveAtomic(url, false);

    Watchlist both = listOf(2);
    EXPECT_EQ(refusal(both, url).reason(), "drastic shrink 9\u21922 shows");
}

TEST(Watchlist, AnUndecodableFileIsBackedUpBeforeItIsReplaced) {
    TempDir dir;
    auto url = dir / "watchlist.yaml";
    const std::string broken = "shows:\n- slug: hand-edited\n  title: [unclosed\n";
    writeFile(url, broken);
    listOf(1).saveAtomic(url, false);
    EXPECT_EQ(Watchlist::load(url).shows.size(), 1u);
    std::vector<std::string> files = filesIn(dir.path());
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].rfind("watchlist.unreadable-", 0), 0u);
    EXPECT_EQ(readFile(dir / files[0]), broken);
}

TEST(WatchlistFileCoordinator, ReadModifyWrite) {
    TempDir dir;
    auto url = dir / "watchlist.yaml";
    EXPECT_TRUE(WatchlistFileCoordinator::read(url).shows.empty());

    std::size_t seen = WatchlistFileCoordinator::perform<std::size_t>(url, [](const Watchlist& current) {
        Watchlist next = current;
        next.shows.push_back(makeShow("first"));
        return WatchlistChange<std::size_t>{next, current.shows.size()};
    });
    EXPECT_EQ(seen, 0u);
    EXPECT_EQ(WatchlistFileCoordinator::read(url).shows.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(WatchlistFileCoordinator::lockFileURL(url)));

    std::string before = readFile(url);
    std::string answer = WatchlistFileCoordinator::perform<std::string>(
        url, [](const Watchlist&) { return WatchlistChange<std::string>{std::nullopt, "untouched"}; });
    EXPECT_EQ(answer, "untouched");
    EXPECT_EQ(readFile(url), before);

    listOf(10).saveAtomic(url, false);
    EXPECT_THROW(WatchlistFileCoordinator::perform<int>(
                     url, [](const Watchlist&) { return WatchlistChange<int>{listOf(2), 1}; }),
                 Watchlist::WriteError);
    EXPECT_EQ(Watchlist::load(url).shows.size(), 10u);
}

TEST(WatchlistFileCoordinator, AnUndecodableFileIsNeitherHandedOnNorOverwritten) {
    TempDir dir;
    auto url = dir / "watchlist.yaml";
    writeFile(url, "shows: {not: a list}\n");
    EXPECT_THROW(WatchlistFileCoordinator::read(url), platform::yaml::DecodingError);
    bool called = false;
    EXPECT_THROW(WatchlistFileCoordinator::perform<int>(url,
                                                        [&](const Watchlist&) {
                                                            called = true;
                                                            return WatchlistChange<int>{Watchlist{}, 0};
                                                        }),
                 platform::yaml::DecodingError);
    EXPECT_FALSE(called);
    EXPECT_EQ(readFile(url), "shows: {not: a list}\n");
}

TEST(Watchlist, AFileThatStartsWithAByteOrderMarkLoadsAndSaves) {
    TempDir dir;
    auto url = dir / "watchlist.yaml";
    writeFile(url, "\xEF\xBB\xBF" + listOf(5).yamlString());
    EXPECT_EQ(Watchlist::load(url).shows, listOf(5).shows);
    listOf(6).saveAtomic(url, false);
    EXPECT_EQ(Watchlist::load(url).shows, listOf(6).shows);
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"watchlist.yaml"});  // nothing taken for unreadable
}
