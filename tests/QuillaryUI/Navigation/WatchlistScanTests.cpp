// The keyword scans over a real library database and real transcript files
// in a temporary data folder.
#include <fstream>
#include <mutex>

#include <QTest>
#include <gtest/gtest.h>

#include "QuillaryCore/Diagnostics/LogStore.hpp"
#include "QuillaryCore/State/StateStore.hpp"
#include "QuillaryUI/Navigation/WatchlistScan.hpp"
#include "QuillaryUI/Navigation/WatchlistScanController.hpp"
#include "tests/QuillaryUI/UITestSupport.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace quillary::ui {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

WatchTerm term(const std::string& id, const std::string& text, bool isRegex = false, bool enabled = true) {
    WatchTerm made;
    made.id = id;
    made.term = text;
    made.isRegex = isRegex;
    made.enabled = enabled;
    return made;
}

struct Library {
    testsupport::TempDir dir;
    fs::path database = dir / "state.sqlite";
    fs::path data = dir / "data";
    StateStore store{database, true};

    Library() { fs::create_directories(data); }

    // A done episode whose transcript is at its stored path, or (stored =
    // false) only in its show's folder, found by its front matter.
    void add(const std::string& guid, const std::string& slug, const std::string& text, bool stored = true,
             const std::string& status = "done") {
        Episode episode;
        episode.guid = guid;
        episode.showSlug = slug;
        episode.title = "Title " + guid;
        episode.pubDate = "2024-01-01T00:00:00+00:00";
        episode.mp3Url = "https://media.example.invalid/" + guid + ".mp3";
        episode.statusText = status;
        const fs::path file = data / slug / (guid + ".md");
        if (!text.empty()) {
            fs::create_directories(file.parent_path());
            std::ofstream(file) << "---\nguid: " << guid << "\n---\n" << text << "\n";
        }
        if (stored) episode.transcriptPath = file.string();
        store.episodes().upsert(episode);
    }

    WatchlistScan::Inputs inputs(std::vector<WatchTerm> terms) const {
        WatchlistScan::Inputs in{database, data, data, terms, {}};
        for (const WatchTerm& each : terms) in.keptTermIDs.push_back(each.id);
        return in;
    }
};

struct Recorded {
    std::mutex mutex;
    std::vector<std::int64_t> totals;
    std::vector<std::int64_t> done;
    WatchlistScan::Progress progress() {
        return {[this](std::int64_t total) {
                    std::lock_guard lock(mutex);
                    totals.push_back(total);
                },
                [this](std::int64_t count) {
                    std::lock_guard lock(mutex);
                    done.push_back(count);
                }};
    }
};

TEST(WatchlistScanTest, TenDoneEpisodesPublishProgressAtFourEightAndTen) {
    Library library;
    for (int i = 0; i < 10; ++i) {
        library.add("e" + std::to_string(i), i < 5 ? "news" : "talk", i % 3 == 0 ? "the alpha signal" : "nothing");
    }
    library.add("failed", "news", "alpha again", true, "failed");
    Recorded recorded;
    const WatchlistScan::Result result =
        WatchlistScan::runFull(library.inputs({term("t1", "alpha")}), recorded.progress(), {});
    EXPECT_EQ(recorded.totals, std::vector<std::int64_t>{10});
    EXPECT_EQ(recorded.done, (std::vector<std::int64_t>{4, 8, 10}));
    EXPECT_TRUE(result.opened);
    EXPECT_EQ(result.inserted.size(), 4u);
    EXPECT_EQ(result.all.size(), 4u);
    EXPECT_TRUE(WatchlistScan::runFull(library.inputs({term("t1", "alpha")}), {}, {}).inserted.empty());
}

TEST(WatchlistScanTest, ARunawayPatternStopsAtItsTimeLimitAndTheOtherTermsStillMatch) {
    Library library;
    library.add("e1", "news", std::string(40, 'a') + "! and the word beta");
    LogStore::shared().clear();
    const WatchlistScan::Result result =
        WatchlistScan::runFull(library.inputs({term("slow", "(a+)+$", true), term("t2", "beta")}), {}, {});
    ASSERT_EQ(result.inserted.size(), 1u);
    EXPECT_EQ(result.inserted[0].termID, "t2");
    const Lines logged = testing::loggedLines("Watchlist");
    EXPECT_NE(std::find(logged.begin(), logged.end(), "KeywordWatch: regex term took too long and was skipped termID=slow"),
              logged.end());
}

TEST(WatchlistScanTest, FoundPathsAreStoredOnlyForEpisodesWithoutOne) {
    Library library;
    library.add("stored", "news", "alpha", true);
    library.add("found", "news", "alpha", false);
    library.add("missing", "news", "", false);
    LogStore::shared().clear();
    Recorded recorded;
    const WatchlistScan::Result result = WatchlistScan::runFull(library.inputs({term("t1", "alpha")}), recorded.progress(), {});
    EXPECT_EQ(result.inserted.size(), 2u);
    EXPECT_EQ(recorded.done, std::vector<std::int64_t>{3});
    EXPECT_EQ(library.store.episodes().episode("found")->transcriptPath, (library.data / "news" / "found.md").string());
    EXPECT_FALSE(library.store.episodes().episode("missing")->transcriptPath);
    const Lines logged = testing::loggedLines("Watchlist");
    EXPECT_NE(std::find(logged.begin(), logged.end(),
                        "Watchlist scan: persisted resolved transcript paths candidates=1 written=1"),
              logged.end());
}

TEST(WatchlistScanTest, HitsOfTermsTheSettingsNoLongerHoldAreDropped) {
    Library library;
    library.add("e1", "news", "alpha beta");
    WatchlistScan::Inputs in = library.inputs({term("t1", "alpha"), term("gone", "beta")});
    in.keptTermIDs = {"t1"};
    const WatchlistScan::Result result = WatchlistScan::runFull(in, {}, {});
    ASSERT_EQ(result.inserted.size(), 1u);
    EXPECT_EQ(result.inserted[0].termID, "t1");
    EXPECT_EQ(library.store.watchlistHits().fetchWatchlistHits(false, 10).size(), 1u);
}

TEST(WatchlistScanTest, AStoppedScanStillStoresWhatItFound) {
    Library library;
    library.add("found", "news", "alpha", false);
    std::stop_source stop;
    stop.request_stop();
    const WatchlistScan::Result result = WatchlistScan::runFull(library.inputs({term("t1", "alpha")}), {}, stop.get_token());
    EXPECT_TRUE(result.opened);
    EXPECT_TRUE(result.inserted.empty());
}

TEST(WatchlistScanTest, OneRootWhenTheOutputFolderIsTheDataFolder) {
    EXPECT_EQ(WatchlistScan::candidateRoots("/d/data", "/d/data/"), std::vector<fs::path>{"/d/data"});
    EXPECT_EQ(WatchlistScan::candidateRoots("/d/data", "/d/out"), (std::vector<fs::path>{"/d/data", "/d/out"}));
}

struct Controller {
    Library library;
    WatchlistViewModel model;
    Settings settings;
    Lines seeded;
    std::vector<Event> published;
    Lines errors;
    WatchlistScanController controller{model, services()};

    WatchlistScanController::Services services() {
        WatchlistScanController::Services s;
        s.settings = [this] { return settings; };
        s.seedKeywordHit = [this](const std::string& id, const std::string& label, const std::string& show,
                                  const std::string& snippet) { seeded.push_back(id + "|" + label + "|" + show + "|" + snippet); };
        s.publish = [this](const Event& event) { published.push_back(event); };
        s.showError = [this](const std::string& title, const std::string&) { errors.push_back(title); };
        s.databaseURL = library.database;
        s.dataFolder = library.data;
        return s;
    }

    void runFull(std::optional<std::vector<WatchTerm>> terms = std::nullopt) {
        bool done = false;
        controller.runFull(std::move(terms), [&] { done = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 20000));
        QCoreApplication::processEvents();
    }
};

TEST(WatchlistScanControllerTest, NewHitsAreRecordedAndPublishedWithTheirShowTitle) {
    Controller c;
    c.settings.outputRoot = c.library.data.string();
    c.settings.keywordWatch = {term("t1", "alpha")};
    c.library.add("e1", "news", "the alpha signal");
    c.model.showTitleBySlug = {{"news", "The News"}};
    c.runFull();
    EXPECT_FALSE(c.model.isScanning);
    EXPECT_FALSE(c.model.scanCancel);
    EXPECT_EQ(c.model.scanTotal, 1);
    EXPECT_EQ(c.model.scanDone, 1);
    ASSERT_EQ(c.model.hits.size(), 1u);
    EXPECT_EQ(c.seeded, Lines{"keywordhit-t1::e1|alpha|The News|" + c.model.hits[0].snippet});
    ASSERT_EQ(c.published.size(), 1u);
    EXPECT_EQ(c.published[0].type, "keyword.match");
    EXPECT_EQ(c.published[0].guid, "e1");
    const std::string payload = c.published[0].payloadJSONString();
    EXPECT_NE(payload.find("\"term_id\":\"t1\""), std::string::npos) << payload;
    EXPECT_NE(payload.find("the alpha signal"), std::string::npos) << payload;
}

TEST(WatchlistScanControllerTest, OnlyDisabledTermsStartNothing) {
    Controller c;
    c.settings.keywordWatch = {term("t1", "alpha", false, false)};
    LogStore::shared().clear();
    c.runFull();
    EXPECT_FALSE(c.model.scanStartedAt);
    EXPECT_TRUE(testing::loggedLines("Watchlist").empty());
}

TEST(WatchlistScanControllerTest, ASecondFullScanWhileOneRunsIsDropped) {
    Controller c;
    c.settings.keywordWatch = {term("t1", "alpha")};
    c.model.isScanning = true;
    LogStore::shared().clear();
    c.runFull();
    EXPECT_EQ(testing::loggedLines("Watchlist"), Lines{"Watchlist: scan already running — skipping duplicate"});
    EXPECT_TRUE(c.model.isScanning);
}

TEST(WatchlistScanControllerTest, ALibraryThatCannotBeOpenedKeepsTheListAndSaysSo) {
    Controller c;
    c.settings.keywordWatch = {term("t1", "alpha")};
    c.model.hits = {WatchlistHitRow{"h", "t1", "news", "e0", "earlier", "2024-01-01T00:00:00Z", false}};
    fs::remove(c.library.database);
    fs::create_directories(c.library.database);
    c.runFull();
    EXPECT_EQ(c.model.hits.size(), 1u);
    EXPECT_EQ(c.errors, Lines{"Keyword scan failed"});
    EXPECT_FALSE(c.model.isScanning);
}

TEST(WatchlistScanControllerTest, ANewTranscriptsHitsGoInFrontWithADashForNoShow) {
    Controller c;
    c.settings.keywordWatch = {term("t1", "alpha"), term("t2", "beta")};
    c.library.add("e2", "", "alpha and beta");
    c.model.hits = {WatchlistHitRow{"h", "t1", "news", "e0", "earlier", "2024-01-01T00:00:00Z", false}};
    bool done = false;
    c.controller.runForNewTranscript("e2", [&] { done = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 20000));
    ASSERT_EQ(c.model.hits.size(), 3u);
    EXPECT_EQ(c.model.hits[0].termID, "t1");
    EXPECT_EQ(c.model.hits[1].termID, "t2");
    EXPECT_EQ(c.model.hits[2].id, "h");
    ASSERT_EQ(c.seeded.size(), 2u);
    EXPECT_NE(c.seeded[0].find("|alpha|—|"), std::string::npos);
}

}  // namespace
}  // namespace quillary::ui
