#include "QuillaryCore/State/WatchlistStore.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "QuillaryCore/State/WatchlistFileCoordinator.hpp"
#include "tests/TestSupport/TempDir.hpp"

using namespace quillary;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

Show makeShow(const std::string& slug, const std::string& rss = "") {
    Show show;
    show.slug = slug;
    show.title = "Title " + slug;
    show.rss = rss.empty() ? "https://feeds.example/" + slug : rss;
    return show;
}

std::vector<std::string> slugsIn(const Watchlist& watchlist) {
    std::vector<std::string> slugs;
    for (const Show& show : watchlist.shows) slugs.push_back(show.slug);
    return slugs;
}

std::optional<Show> find(const Watchlist& watchlist, const std::string& slug) {
    for (const Show& show : watchlist.shows) {
        if (show.slug == slug) return show;
    }
    return std::nullopt;
}

std::string todayUTC() {
    std::chrono::year_month_day date(std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now()));
    return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                       static_cast<unsigned>(date.day()));
}

// A file holding the given shows, written as another program would.
void writeShows(const std::filesystem::path& url, std::vector<Show> shows) {
    Watchlist{std::move(shows)}.saveAtomic(url, true);
}

class RecordingProvenance : public ShowProvenanceWriter {
public:
    void writeProvenance(const std::string& slug, const std::string& platform, const std::string& sourceURL,
                         const std::string& capturedAt) override {
        if (fail) throw std::runtime_error("database locked");
        written.push_back({slug, platform, sourceURL, capturedAt});
    }
    bool fail = false;
    std::vector<std::vector<std::string>> written;
};

class WatchlistStoreTest : public testing::Test {
protected:
    TempDir dir;
    std::filesystem::path url = dir / "watchlist.yaml";
};

}  // namespace

TEST(WatchlistSlug, Slugify) {
    struct Case {
        const char* text;
        const char* slug;
    };
    const Case cases[] = {
        {"  Morning Notes!  ", "morning-notes"},
        {"C'est la vie", "c-est-la-vie"},
        {"Café Crème", "café-crème"},
        {"Cafe\u0301 Cre\u0300me", "cafe\u0301-cre\u0300me"},  // decomposed accents stay with their letter
        {"!!!", "show"},
        {"", "show"},
        {"123", "123"},
        {"--A  B--", "a-b"},
        {"ÜBER Straße", "über-straße"},
        {"日本語 ポッドキャスト", "日本語-ポッドキャスト"},
        {"Ⅻ ½ ٣", "ⅻ-½-٣"},
        {"Emoji 😀 Talk", "emoji-talk"},
        {"Some.User", "some-user"},
    };
    for (const Case& c : cases) EXPECT_EQ(WatchlistStore::slugify(c.text), c.slug) << c.text;
    EXPECT_EQ(WatchlistStore::slugify("Morning Notes!"), WatchlistStore::slugify("Morning Notes?"));
}

TEST_F(WatchlistStoreTest, AnEditIsReplayedOnWhatAnotherWriterSavedMeanwhile) {
    writeShows(url, {makeShow("a"), makeShow("b")});
    WatchlistStore store = WatchlistStore::load(url);
    writeShows(url, {makeShow("a"), makeShow("b"), makeShow("c")});

    store.updateEnabled("b", false, url);
    Watchlist onDisk = Watchlist::load(url);
    EXPECT_EQ(slugsIn(onDisk), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_FALSE(find(onDisk, "b")->enabled);
    EXPECT_EQ(store.watchlist(), onDisk);
    EXPECT_FALSE(store.hasPendingEdit());
}

TEST_F(WatchlistStoreTest, AnEditOfAShowDeletedMeanwhileChangesNothing) {
    writeShows(url, {makeShow("a"), makeShow("b")});
    WatchlistStore store = WatchlistStore::load(url);
    writeShows(url, {makeShow("b")});
    store.updateTitle("a", "Mine", url);
    EXPECT_EQ(slugsIn(Watchlist::load(url)), std::vector<std::string>{"b"});
}

TEST_F(WatchlistStoreTest, AddReplacesBySlugThenByFeedAndStampsNewShows) {
    Show old = makeShow("a");
    old.addedAt = "2023-02-03";
    WatchlistStore store(Watchlist{{old, makeShow("b")}});

    Show again = makeShow("a");
    again.title = "New title";
    EXPECT_FALSE(store.add(again));
    EXPECT_EQ(store.watchlist().shows[0].title, "New title");
    EXPECT_EQ(store.watchlist().shows[0].addedAt, "2023-02-03");

    Show renamed = makeShow("b-renamed", "https://feeds.example/b");
    EXPECT_FALSE(store.add(renamed));
    EXPECT_EQ(slugsIn(store.watchlist()), (std::vector<std::string>{"a", "b-renamed"}));

    EXPECT_TRUE(store.add(makeShow("c")));
    EXPECT_EQ(store.watchlist().shows.back().addedAt, todayUTC());
    Show dated = makeShow("d");
    dated.addedAt = "2020-01-01";
    store.add(dated);
    EXPECT_EQ(store.watchlist().shows.back().addedAt, "2020-01-01");

    store.save(url);
    EXPECT_EQ(slugsIn(Watchlist::load(url)), (std::vector<std::string>{"a", "b-renamed", "c", "d"}));
}

TEST_F(WatchlistStoreTest, PodcastsWithTitlesDifferingInPunctuationAreOneShow) {
    WatchlistStore store(Watchlist{});
    store.addPodcast({.feedURL = "https://one.example/feed", .title = "Morning Notes!", .language = "en_US"}, url);
    store.addPodcast({.feedURL = "https://two.example/feed", .title = "Morning Notes?", .author = " Host ",
                      .language = "EN-gb", .backfillMode = BackfillMode::lastN, .backfillN = 3},
                     url);
    Watchlist onDisk = Watchlist::load(url);
    ASSERT_EQ(onDisk.shows.size(), 1u);
    const Show& show = onDisk.shows[0];
    EXPECT_EQ(show.slug, "morning-notes");
    EXPECT_EQ(show.rss, "https://two.example/feed");
    EXPECT_EQ(show.language, "en");
    EXPECT_EQ(show.author, "Host");
    EXPECT_EQ(show.backfillMode, "last_n");
    EXPECT_EQ(show.backfillN, 3);
    EXPECT_EQ(show.addedAt, todayUTC());
}

TEST_F(WatchlistStoreTest, TextEditsTrimAndRemoveBlanks) {
    writeShows(url, {makeShow("a")});
    WatchlistStore store = WatchlistStore::load(url);
    store.updateAuthor("a", " Example Host ", url);
    EXPECT_EQ(find(Watchlist::load(url), "a")->author, "Example Host");
    store.updateAuthor("a", "  \t", url);
    EXPECT_FALSE(find(Watchlist::load(url), "a")->author);
    store.updateCreators({"a", "missing"}, " Person ", url);
    EXPECT_EQ(find(Watchlist::load(url), "a")->creator, "Person");
    store.updateLanguage("a", " de ", url);
    EXPECT_EQ(find(Watchlist::load(url), "a")->language, " de ");
    store.updateBackfill("a", BackfillMode::sinceDate, 0, "2024-01-01", url);
    std::optional<Show> show = find(Watchlist::load(url), "a");
    EXPECT_EQ(show->backfillMode, "since_date");
    EXPECT_EQ(show->backfillSince, "2024-01-01");
}

TEST_F(WatchlistStoreTest, RefreshedMetadataFillsOnlyWhatItHas) {
    Show show = makeShow("a");
    show.title = "Old";
    writeShows(url, {show});
    WatchlistStore store = WatchlistStore::load(url);
    store.updateMetadata("a", {.title = "  ", .author = std::nullopt, .artworkURL = " https://img/a.png ", .handle = "@h"},
                         url);
    std::optional<Show> updated = find(Watchlist::load(url), "a");
    EXPECT_EQ(updated->title, "Old");
    EXPECT_EQ(updated->artworkUrl, "https://img/a.png");
    EXPECT_EQ(updated->author, "@h");
    store.updateMetadata("a", {.title = " New ", .handle = "@other"}, url);
    updated = find(Watchlist::load(url), "a");
    EXPECT_EQ(updated->title, "New");
    EXPECT_EQ(updated->author, "@h");
}

TEST_F(WatchlistStoreTest, MergingGroupsShowsAndFillsMissingArtwork) {
    Show withArt = makeShow("a");
    withArt.artworkUrl = "https://img/a.png";
    Show withCreator = makeShow("b");
    withCreator.creator = "Old";
    writeShows(url, {withArt, withCreator, makeShow("c")});
    WatchlistStore store = WatchlistStore::load(url);
    store.mergeShows({"a", "b"}, " Person ", " https://img/fallback.png ", url);
    Watchlist merged = Watchlist::load(url);
    EXPECT_EQ(find(merged, "a")->artworkUrl, "https://img/a.png");
    EXPECT_EQ(find(merged, "b")->artworkUrl, "https://img/fallback.png");
    EXPECT_EQ(find(merged, "b")->creator, "Person");
    EXPECT_FALSE(find(merged, "c")->creator);
    store.mergeShows({"a", "b"}, " ", "", url);
    merged = Watchlist::load(url);
    EXPECT_FALSE(find(merged, "a")->creator);
    EXPECT_FALSE(find(merged, "b")->creator);
    EXPECT_EQ(find(merged, "b")->artworkUrl, "https://img/fallback.png");
}

TEST_F(WatchlistStoreTest, ARefusedSaveKeepsThePendingEditForTheNextSave) {
    std::vector<Show> ten;
    for (int i = 0; i < 10; ++i) ten.push_back(makeShow(fmt::format("s{}", i)));
    writeShows(url, ten);
    WatchlistStore store = WatchlistStore::load(url);
    for (int i = 0; i < 8; ++i) store.remove(fmt::format("s{}", i));
    EXPECT_EQ(Watchlist::load(url).shows.size(), 10u);  // nothing written before the save
    EXPECT_THROW(store.save(url), Watchlist::WriteError);
    EXPECT_TRUE(store.hasPendingEdit());
    EXPECT_EQ(store.watchlist().shows.size(), 2u);

    // The user confirms elsewhere: the file shrinks by other means, and the
    // kept edits apply together with a later one.
    writeShows(url, {makeShow("s0"), makeShow("s8"), makeShow("s9")});
    store.updateEnabled("s9", false, url);
    Watchlist onDisk = Watchlist::load(url);
    EXPECT_EQ(slugsIn(onDisk), (std::vector<std::string>{"s8", "s9"}));
    EXPECT_FALSE(find(onDisk, "s9")->enabled);
}

TEST_F(WatchlistStoreTest, RemoveTakesEveryShowWithTheSlug) {
    WatchlistStore store(Watchlist{{makeShow("a"), makeShow("b"), makeShow("a", "https://x")}});
    store.remove("a");
    EXPECT_EQ(slugsIn(store.watchlist()), std::vector<std::string>{"b"});
    EXPECT_FALSE(std::filesystem::exists(url));
}

TEST_F(WatchlistStoreTest, InstagramAndYouTubeAdds) {
    WatchlistStore store(Watchlist{});
    Show added = store.addInstagram({.handle = "@Some.User", .stories = false, .backfillMode = "last_n", .backfillN = 12},
                                    url);
    EXPECT_EQ(added.slug, "some-user");
    EXPECT_EQ(added.title, "@some.user");
    EXPECT_EQ(added.author, "@some.user");
    EXPECT_EQ(added.source, "instagram");
    EXPECT_EQ(added.rss, "");
    EXPECT_FALSE(added.igStories);
    EXPECT_EQ(added.addedAt, todayUTC());
    EXPECT_EQ(added.igBackfillMode, "last_n");
    Show same = store.addInstagram({.handle = "Some.User"}, url);
    EXPECT_EQ(same.slug, added.slug);
    EXPECT_EQ(Watchlist::load(url).shows.size(), 1u);

    store.addYouTube({.channelID = "UC123", .title = "Channel One", .language = "Auto"}, url);
    store.addYouTube({.channelID = "UC456", .title = "Channel Two", .skipShorts = false, .language = "auto"}, url);
    Watchlist onDisk = Watchlist::load(url);
    EXPECT_EQ(find(onDisk, "channel-one")->language, "");
    EXPECT_EQ(find(onDisk, "channel-one")->rss, "https://www.youtube.com/feeds/videos.xml?channel_id=UC123");
    EXPECT_EQ(find(onDisk, "channel-two")->language, "auto");
    EXPECT_FALSE(find(onDisk, "channel-two")->skipShorts);

    Show ytdlp = store.addYtDlp("https://vimeo.example/channel", "Vimeo Things", "  ", url);
    EXPECT_EQ(ytdlp.source, "ytdlp");
    EXPECT_FALSE(ytdlp.author);
    EXPECT_EQ(ytdlp.backfillN, 10);
}

TEST_F(WatchlistStoreTest, ReconnectingRecordsProvenanceAndIgnoresItsFailure) {
    WatchlistStore store(Watchlist{});
    RecordingProvenance provenance;
    store.reconnectShow({.slug = "orphan", .rss = "https://feeds.example/o", .title = "  ", .platform = "podcast"},
                        &provenance, url);
    std::optional<Show> show = find(Watchlist::load(url), "orphan");
    ASSERT_TRUE(show);
    EXPECT_EQ(show->title, "orphan");
    EXPECT_EQ(show->source, "podcast");
    ASSERT_EQ(provenance.written.size(), 1u);
    EXPECT_EQ(provenance.written[0][0], "orphan");
    EXPECT_EQ(provenance.written[0][2], "https://feeds.example/o");
    EXPECT_EQ(provenance.written[0][3].size(), 20u);
    EXPECT_EQ(provenance.written[0][3].back(), 'Z');

    provenance.fail = true;
    EXPECT_NO_THROW(store.reconnectShow({.slug = "second", .rss = "r", .title = " T ", .platform = "other"}, &provenance, url));
    EXPECT_EQ(find(Watchlist::load(url), "second")->title, "T");
}

// Two real processes add shows to one file at the same time; because both
// take the lock around their read and write, no show is lost.
TEST_F(WatchlistStoreTest, TwoProcessesAddingAtOnceKeepEveryShow) {
    constexpr int kPerProcess = 25;
    std::vector<pid_t> children;
    for (int process = 0; process < 2; ++process) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int status = 0;
            try {
                for (int i = 0; i < kPerProcess; ++i) {
                    WatchlistStore store = WatchlistStore::load(url);
                    store.add(makeShow(fmt::format("p{}-show-{}", process, i)));
                    store.save(url);
                }
            } catch (...) {
                status = 1;
            }
            _exit(status);
        }
        children.push_back(pid);
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(Watchlist::load(url).shows.size(), 2u * kPerProcess);
}
