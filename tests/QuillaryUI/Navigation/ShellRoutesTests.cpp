// The main window's routes, driven the way the application drives them:
// notifications posted on a center, the shell's state and the services'
// calls read back, follow-ups split into those posted in the same pass and
// those posted on the next turn of the loop.
#include <QCoreApplication>
#include <QStringList>
#include <gtest/gtest.h>

#include "Platform/UserDefaults/UserDefaults.hpp"
#include "QuillaryCore/Diagnostics/LogStore.hpp"
#include "QuillaryUI/Navigation/AppShellAddSourceSheets.hpp"
#include "QuillaryUI/Navigation/AppShellNotificationHandlers.hpp"
#include "QuillaryUI/Navigation/AppShellRequestHandlers.hpp"
#include "QuillaryUI/Navigation/RoutedQueue.hpp"
#include "QuillaryUI/Navigation/ShellState.hpp"
#include "QuillaryUI/Notifications/AppNotificationCenter.hpp"
#include "QuillaryUI/Notifications/AppNotificationPayload.hpp"
#include "tests/QuillaryUI/UITestSupport.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace quillary::ui {
namespace {

namespace Payload = AppNotificationPayload;
using Calls = std::vector<std::string>;

std::string joined(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) text += (text.empty() ? "" : ",") + item;
    return text;
}

// A queue controller that records what it is asked; "done-…" guids count
// as transcribed.
class FakeQueue : public RoutedQueue {
public:
    explicit FakeQueue(Calls& calls) : calls_(calls) {}
    bool available = true;
    bool isAvailable() const override { return available; }
    void finishedGuids(const std::vector<std::string>& guids,
                       std::function<void(std::set<std::string>)> result) override {
        std::set<std::string> done;
        for (const std::string& guid : guids) {
            if (guid.starts_with("done-")) done.insert(guid);
        }
        result(done);
    }
    void addToUpNext(const std::vector<std::string>& guids) override { calls_.push_back("upNext " + joined(guids)); }
    void enqueueFrontAndStart(const std::string& guid, bool oneOff) override {
        calls_.push_back("front " + guid + (oneOff ? " oneOff" : ""));
    }
    void enqueueBatchAndRouteOnComplete(const std::vector<std::string>& guids) override {
        calls_.push_back("batch " + joined(guids));
    }
    void reloadSnapshot() override { calls_.push_back("reloadSnapshot"); }

private:
    Calls& calls_;
};

// Every notification the center carried, as "name key=value …" (texts
// only), split by the loop turn it was posted in.
struct Recorder {
    explicit Recorder(AppNotificationCenter& center) {
        QObject::connect(&center, &AppNotificationCenter::posted, &center,
                         [this](const QString& name, const QVariantMap& info, const QVariant& object) {
                             std::string line = name.toStdString();
                             for (auto it = info.begin(); it != info.end(); ++it) {
                                 if (auto text = Payload::text(info, it.key().toUtf8().constData())) {
                                     line += " " + it.key().toStdString() + "=" + *text;
                                 }
                             }
                             if (auto link = Payload::objectText(object)) line += " object=" + *link;
                             (afterTurn ? later : now).push_back(line);
                         });
    }
    bool afterTurn = false;
    Calls now;
    Calls later;
};

struct Harness {
    testsupport::TempDir folder;
    platform::userdefaults::UserDefaults defaults{folder / "defaults.json"};
    ShellState state{defaults, [] { return std::string("2026-03-04T05:06:07.000+00:00"); }};
    AppNotificationCenter center;
    // First, so a notification is recorded before those its handler posts.
    Recorder recorder{center};
    Calls calls;
    FakeQueue queue{calls};
    bool queueExists = true;
    bool hasInstagramAccount = false;
    Settings settings;
    std::vector<std::function<void()>> timers;
    std::function<void(YouTubeIntakeOutcome)> pendingIntake;
    AppShellNotificationHandlers routes{state, services(), center,
                                        [this](std::chrono::milliseconds delay, std::function<void()> task) {
                                            calls.push_back("timer " + std::to_string(delay.count()));
                                            timers.push_back(std::move(task));
                                        }};
    AppShellAddSourceSheets addSources{center, [this](std::function<void(bool)> answer) { answer(hasInstagramAccount); }};
    AppShellRequestHandlers requests{center, requestActions()};

    AppShellNotificationHandlers::Services services() {
        AppShellNotificationHandlers::Services s;
        s.queue = [this]() -> RoutedQueue* { return queueExists ? &queue : nullptr; };
        s.selectLibraryEpisode = [this](const std::string& guid) { calls.push_back("libraryVM " + guid); };
        s.selectFailureItem = [this](const std::string& guid) { calls.push_back("failureItem " + guid); };
        s.seedError = [this](const std::string& title, const std::string& detail) {
            calls.push_back("seedError " + title + "|" + detail);
        };
        s.seedYouTubeIntake = [this](const std::string& url, bool success, const std::optional<std::string>& guid,
                                     const std::string& detail) {
            calls.push_back("seedYouTube " + url + (success ? " ok " : " failed ") + guid.value_or("-") + " " + detail);
        };
        s.refreshAll = [this] { calls.push_back("refreshAll"); };
        s.runWatchlistScan = [this] { calls.push_back("watchlistScan"); };
        s.sendToIntegration = [this](const std::vector<std::string>& guids, const std::string& target) {
            calls.push_back("push " + target + " " + joined(guids));
        };
        s.settings = [this] { return settings; };
        s.setYoutubeIntake = [this](std::optional<YouTubeIntake> intake) {
            calls.push_back(intake ? "intake " + intake->url + " " + statusName(intake->status) : "intake none");
        };
        s.setExplorerLoadRequest = [this](std::optional<std::string> link) {
            calls.push_back("explorer " + link.value_or("none"));
        };
        s.reloadLibrary = [this](std::function<void()> done) {
            calls.push_back("reload");
            done();
        };
        s.extractAndSave = [this](const std::string& url, const Settings&, std::function<void(YouTubeIntakeOutcome)> done) {
            calls.push_back("extract " + url);
            pendingIntake = std::move(done);
        };
        s.bringWindowForward = [this] { calls.push_back("windowForward"); };
        return s;
    }

    AppShellRequestHandlers::Actions requestActions() {
        AppShellRequestHandlers::Actions a;
        a.selectedEpisodeGuid = [] { return std::optional<std::string>("ep-1"); };
        a.onReconnect = [this](const std::string& slug) { calls.push_back("reconnect " + slug); };
        a.onOpenInstagramWizard = [this](const InstagramSetupReason& reason) {
            calls.push_back("instagramWizard " + instagramSetupReasonLogName(reason) + " " +
                            reason.pendingHandle.value_or("-"));
        };
        return a;
    }

    static std::string statusName(const YouTubeIntake::IntakeStatus& status) {
        if (auto saved = std::get_if<YouTubeIntake::Saved>(&status)) return "saved " + saved->guid;
        if (auto queued = std::get_if<YouTubeIntake::Queued>(&status)) return "queued " + queued->guid;
        if (auto failed = std::get_if<YouTubeIntake::Failed>(&status)) return "failed " + failed->message;
        return "extracting";
    }

    // Posts, then lets the loop take one more turn for the follow-ups.
    void post(const char* name, const QVariantMap& info = {}, const QVariant& object = {}) {
        recorder.afterTurn = false;
        center.post(name, info, object);
        recorder.afterTurn = true;
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
};

QVariantMap info(std::initializer_list<std::pair<const char*, QVariant>> pairs) {
    QVariantMap map;
    for (const auto& [key, value] : pairs) map.insert(key, value);
    return map;
}

QVariant route(AddRoute::Kind kind, std::optional<std::string> prefill = std::nullopt) {
    return Payload::carry(AddRoute{kind, std::move(prefill)});
}

TEST(ShellRoutesTest, EachRouteNameChangesTheStateAndPostsItsFollowUpsInOrder) {
    struct Case {
        const char* label;
        const char* name;
        QVariantMap userInfo;
        QVariant object;
        std::optional<SidebarItem> tab;  // the tab afterwards (Library before)
        Calls calls = {};
        Calls postedNow = {};    // beyond the notification itself
        Calls postedLater = {};  // on the next turn
        std::function<void(const Harness&)> check = {};
    };
    const QStringList twoGuids{"g1", "g2"};
    const std::vector<Case> cases{
        {"repair tool with a context", "quillary.openRepairTool",
         info({{"repairKind", "downloadFailed"}, {"repairShowSlug", "s"}}), {}, SidebarItem::library, {}, {}, {},
         [](const Harness& h) {
             EXPECT_TRUE(h.state.showRepairTool);
             ASSERT_TRUE(h.state.repairContext);
             EXPECT_EQ(h.state.repairContext->kind, RepairErrorKind::downloadFailed);
             EXPECT_EQ(h.state.repairContext->showSlug, "s");
         }},
        {"repair tool without a kind", "quillary.openRepairTool", info({{"repairKind", "DownloadFailed"}}), {},
         SidebarItem::library, {}, {}, {},
         [](const Harness& h) {
             EXPECT_TRUE(h.state.showRepairTool);
             EXPECT_FALSE(h.state.repairContext);
         }},
        {"about", "QuillaryShowAboutSheet", {}, {}, SidebarItem::library, {}, {}, {},
         [](const Harness& h) { EXPECT_TRUE(h.state.showAbout); }},
        {"wizard replay", "quillary.showWizard", {}, {}, SidebarItem::library, {}, {}, {},
         [](const Harness& h) {
             EXPECT_TRUE(h.state.showWizard);
             EXPECT_FALSE(h.state.firstRunTourPending);
         }},
        {"tab by raw id", "quillary.navigateToTab", info({{"tab", "Keyword Watchlist"}}), {}, SidebarItem::watchlist},
        {"tab by label", "quillary.navigateToTab", info({{"tab", "Status"}}), {}, SidebarItem::library},
        {"tab in lower case", "quillary.navigateToTab", info({{"tab", "queue"}}), {}, SidebarItem::library},
        {"enqueue one, play next", "quillary.enqueueAndShowQueue", info({{"guids", QStringList{"g1"}}}), {},
         SidebarItem::queue, {"front g1 oneOff"}},
        {"enqueue a batch", "quillary.enqueueAndShowQueue", info({{"guids", twoGuids}}), {}, SidebarItem::queue,
         {"batch g1,g2"}},
        {"enqueue to Up Next", "quillary.enqueueAndShowQueue", info({{"guids", twoGuids}, {"mode", "addToUpNext"}}),
         {}, SidebarItem::queue, {"upNext g1,g2"}},
        {"enqueue, other letter case", "quillary.enqueueAndShowQueue",
         info({{"guids", twoGuids}, {"mode", "AddToUpNext"}}), {}, SidebarItem::queue, {"batch g1,g2"}},
        {"one done, one left", "quillary.enqueueAndShowQueue", info({{"guids", QStringList{"done-a", "b"}}}), {},
         SidebarItem::queue, {"front b oneOff"}},
        {"a repeated guid stays twice", "quillary.enqueueAndShowQueue", info({{"guids", QStringList{"b", "b"}}}), {},
         SidebarItem::queue, {"batch b,b"}},
        {"the one guid is done", "quillary.enqueueAndShowQueue", info({{"guids", QStringList{"done-a"}}}), {},
         SidebarItem::library, {"libraryVM done-a"}, {"quillary.showLibraryTranscript guid=done-a"}},
        {"all guids done", "quillary.enqueueAndShowQueue", info({{"guids", QStringList{"done-a", "done-b"}}}), {},
         SidebarItem::library},
        {"guids as one text", "quillary.enqueueAndShowQueue", info({{"guids", "g1"}}), {}, SidebarItem::library},
        {"push to Notion", "quillary.sendToIntegration", info({{"guids", twoGuids}}), {}, SidebarItem::library,
         {"push notion g1,g2"}},
        {"push to another target", "quillary.sendToIntegration", info({{"guids", twoGuids}, {"to", "slack"}}), {},
         SidebarItem::library},
        {"transcript", "quillary.showLibraryTranscript", info({{"guid", "g9"}}), {}, SidebarItem::library,
         {"libraryVM g9"}},
        {"transcript without guid", "quillary.showLibraryTranscript", {}, {}, SidebarItem::library},
        {"failed episode", "quillary.showFailedEpisode", info({{"guid", "g3"}}), {}, SidebarItem::notifications,
         {"failureItem g3"}},
        {"failed episode without guid", "quillary.showFailedEpisode", {}, {}, SidebarItem::notifications},
        {"failed episode with the dash", "quillary.showFailedEpisode", info({{"guid", "—"}}), {},
         SidebarItem::notifications},
        {"queue tab", "quillary.showQueue", {}, {}, SidebarItem::queue},
        {"refresh all", "quillary.refreshAll", {}, {}, SidebarItem::library, {"refreshAll"}},
        {"show deleted", "quillary.showDeleted", info({{"slug", "old"}}), {}, SidebarItem::library,
         {"reloadSnapshot"}},
        {"watchlist scan", "quillary.runWatchlistScan", {}, {}, SidebarItem::library, {"watchlistScan"}},
        {"error banner", "quillary.showError", info({{"title", "T"}, {"detail", "D"}, {"action", "openTrash"}}), {},
         SidebarItem::library, {"seedError T|D", "timer 2500"}, {}, {},
         [](const Harness& h) {
             ASSERT_TRUE(h.state.errorBanner);
             EXPECT_EQ(h.state.errorBanner->action, ErrorBannerAction::openTrash);
             EXPECT_EQ(h.state.errorBanner->style, ErrorBannerContent::Style::error);
         }},
        {"success banner", "quillary.showError", info({{"title", "Done"}, {"style", "success"}}), {},
         SidebarItem::library, {"timer 2500"}, {}, {},
         [](const Harness& h) { EXPECT_EQ(h.state.errorBanner->style, ErrorBannerContent::Style::success); }},
        {"queue disabled", "quillaryStateStoreUnavailable", {}, {}, SidebarItem::library,
         {"seedError Queue disabled — restart required|Quillary couldn't open its download queue database, so new "
          "downloads and transcriptions won't be saved. Restart Quillary to fix this."},
         {}, {},
         [](const Harness& h) {
             ASSERT_TRUE(h.state.stateStoreUnavailableBanner);
             EXPECT_EQ(h.state.stateStoreUnavailableBanner->action, ErrorBannerAction::viewLogs);
             EXPECT_FALSE(h.state.errorBanner);
         }},
        {"YouTube link on the Add tab", "quillary.youTubeIntake", {}, "https://www.youtube.com/watch?v=abc",
         SidebarItem::add,
         {"windowForward", "intake none", "explorer https://www.youtube.com/watch?v=abc"}, {},
         {"quillary.youTubeExplorerLoad object=https://www.youtube.com/watch?v=abc"}},
        {"YouTube link in the user info", "quillary.youTubeIntake", info({{"object", "https://youtu.be/abc"}}), {},
         SidebarItem::library},
        {"link of another site", "quillary.youTubeIntake", {}, "https://example.com/watch?v=abc",
         SidebarItem::library},
        {"podcast route", "quillary.addRoute", info({{"route", route(AddRoute::Kind::podcast, "news")}}), {},
         SidebarItem::library, {}, {}, {},
         [](const Harness& h) {
             EXPECT_TRUE(h.addSources.flow().showAddPodcast);
             EXPECT_EQ(h.addSources.flow().podcastPrefill, "news");
             EXPECT_TRUE(h.addSources.flow().addSheetOpenedFromRouter);
         }},
        {"route as text", "quillary.addRoute", info({{"route", "podcast"}}), {}, SidebarItem::library, {}, {}, {},
         [](const Harness& h) { EXPECT_FALSE(h.addSources.anyAddOverlayPresented()); }},
        {"CSV route", "quillary.addRoute", info({{"route", route(AddRoute::Kind::csvList)}}), {}, SidebarItem::add,
         {}, {}, {"quillary.navigateToTab tab=Add", "quillary.addOpenCSVPicker"}},
        {"folder-watch route", "quillary.addRoute", info({{"route", route(AddRoute::Kind::folderWatch)}}), {},
         SidebarItem::settings, {}, {}, {"quillary.navigateToTab tab=Settings"}},
        {"local-import route", "quillary.addRoute", info({{"route", route(AddRoute::Kind::localImport)}}), {},
         SidebarItem::add, {}, {}, {"quillary.navigateToTab tab=Add"}},
        {"Instagram route without an account", "quillary.addRoute",
         info({{"route", route(AddRoute::Kind::instagram, "@Some.Handle")}}), {}, SidebarItem::library,
         {"instagramWizard noAccount(pendingHandle:yes) some.handle"}, {}, {"quillary.openInstagramSetupWizard"}},
        {"open add source without info", "quillary.openAddSource", {}, {}, SidebarItem::add, {},
         {"quillary.navigateToTab tab=Add"}},
        {"open one-off", "quillary.openOneOff", {}, {}, SidebarItem::library, {}, {}, {},
         [](const Harness& h) { EXPECT_TRUE(h.addSources.flow().showOneOff); }},
        {"find", "quillary.find", {}, {}, SidebarItem::library, {}, {}, {},
         [](const Harness& h) { EXPECT_EQ(h.requests.findTarget(), "ep-1"); }},
        {"reconnect", "quillary.reconnectShow", info({{"slug", "lost-show"}}), {}, SidebarItem::library,
         {"reconnect lost-show"}},
        {"reconnect with an empty slug", "quillary.reconnectShow", info({{"slug", ""}}), {}, SidebarItem::library},
        {"Instagram wizard", "quillary.openInstagramSetupWizard",
         info({{"reason", Payload::carry(InstagramSetupReason::reauth("acc"))}}), {}, SidebarItem::library,
         {"instagramWizard reauth -"}},
        {"Instagram wizard, reason as text", "quillary.openInstagramSetupWizard", info({{"reason", "reauth"}}), {},
         SidebarItem::library},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Harness h;
        h.post(c.name, c.userInfo, c.object);
        EXPECT_EQ(h.state.selectedItem, c.tab);
        EXPECT_EQ(h.calls, c.calls);
        Calls now(h.recorder.now.begin() + 1, h.recorder.now.end());
        EXPECT_EQ(now, c.postedNow);
        EXPECT_EQ(h.recorder.later, c.postedLater);
        if (c.check) c.check(h);
    }
}

TEST(ShellRoutesTest, EnqueueLogsWhatItSkipsAndQueues) {
    Harness h;
    LogStore::shared().clear();
    h.post("quillary.enqueueAndShowQueue", info({{"guids", QStringList{"done-a", "done-a", "b"}}}));
    EXPECT_EQ(testing::loggedLines("Ingest"),
              (Calls{"AppShell: skipping already-transcribed guids in this add skipped=1",
                     "AppShell: play next (enqueue front) + show Queue count=1"}));
    LogStore::shared().clear();
    h.post("quillary.enqueueAndShowQueue", info({{"guids", QStringList{"done-a", "done-b"}}}));
    EXPECT_EQ(testing::loggedLines("Ingest"),
              (Calls{"AppShell: nothing to queue — everything added is already transcribed count=2"}));
}

TEST(ShellRoutesTest, EnqueueWithoutAWorkingQueueSaysSoAndStaysOnTheTab) {
    for (bool queueExists : {false, true}) {
        Harness h;
        h.queueExists = queueExists;
        h.queue.available = false;
        h.post("quillary.enqueueAndShowQueue", info({{"guids", QStringList{"g1"}}}));
        EXPECT_EQ(h.state.selectedItem, SidebarItem::library);
        EXPECT_EQ(h.recorder.now.size(), 2u);
        ASSERT_TRUE(h.state.errorBanner);
        EXPECT_EQ(h.state.errorBanner->title, "Couldn't add to the queue");
        EXPECT_EQ(h.calls.front(), "seedError Couldn't add to the queue|Quillary couldn't open its download queue "
                                   "database. Restart Quillary to fix this.");
    }
}

TEST(ShellRoutesTest, ABannerTimerClearsOnlyItsOwnBanner) {
    Harness h;
    h.post("quillary.showError", info({{"title", "first"}}));
    h.post("quillary.showError", info({{"title", "second"}, {"style", "success"}}));
    ASSERT_EQ(h.timers.size(), 2u);
    h.timers[0]();
    ASSERT_TRUE(h.state.errorBanner);
    EXPECT_EQ(h.state.errorBanner->title, "second");
    h.timers[1]();
    EXPECT_FALSE(h.state.errorBanner);
    // A banner the user closed stays closed; a late timer changes nothing.
    h.post("quillary.showError", {});
    EXPECT_EQ(h.state.errorBanner->title, "Something went wrong");
    EXPECT_EQ(h.state.errorBanner->detail, "");
    h.state.errorBanner.reset();
    h.timers[2]();
    EXPECT_FALSE(h.state.errorBanner);
}

TEST(ShellRoutesTest, BannerActionsNeedTheirExactRawValue) {
    Harness h;
    h.post("quillary.showError", info({{"action", "ViewLogs"}, {"action2", "manageStorage"}}));
    EXPECT_FALSE(h.state.errorBanner->action);
    EXPECT_EQ(h.state.errorBanner->secondaryAction, ErrorBannerAction::manageStorage);
}

TEST(ShellRoutesTest, TheQueueDisabledBannerStaysAndEachNoticeIsRecorded) {
    Harness h;
    LogStore::shared().clear();
    h.post("quillaryStateStoreUnavailable");
    h.post("quillaryStateStoreUnavailable");
    EXPECT_TRUE(h.timers.empty());
    EXPECT_EQ(h.calls.size(), 2u);
    EXPECT_EQ(testing::loggedLines("AppShell").size(), 2u);
}

TEST(ShellRoutesTest, ASilentIntakeSaysWhatBecameOfTheVideo) {
    struct Case {
        YouTubeIntakeOutcome outcome;
        Calls calls;
        std::string logged;
    };
    const std::string link = "https://youtu.be/abc?si=secret";
    const std::vector<Case> cases{
        {{YouTubeIntakeOutcome::Kind::savedCaptions, "g1", ""},
         {"intake " + link + " saved g1", "reload",
          "seedYouTube " + link + " ok g1 The video's captions were saved to your Library."},
         "outcome=savedCaptions(guid: g1)"},
        {{YouTubeIntakeOutcome::Kind::enqueued, "g2", ""},
         {"intake " + link + " queued g2", "reload",
          "seedYouTube " + link + " ok g2 The video had no captions, so it was added to the queue for transcription."},
         "outcome=enqueued(guid: g2)"},
        {{YouTubeIntakeOutcome::Kind::failed, "", "yt-dlp failed"},
         {"intake " + link + " failed yt-dlp failed", "reload", "seedYouTube " + link + " failed - yt-dlp failed"},
         "outcome=failed(message: yt-dlp failed)"},
    };
    for (const Case& c : cases) {
        Harness h;
        h.settings.youtubeLinkAction = YouTubeLinkAction::queueSilently;
        LogStore::shared().clear();
        h.post("quillary.youTubeIntake", {}, QString::fromStdString(link));
        EXPECT_EQ(h.calls, (Calls{"intake " + link + " extracting", "extract " + link}));
        h.calls.clear();
        h.pendingIntake(c.outcome);
        EXPECT_EQ(h.calls, c.calls);
        EXPECT_EQ(h.state.selectedItem, SidebarItem::library);
        EXPECT_EQ(testing::loggedLines("YouTubeIntake"), (Calls{"AppShell: YouTube intake outcome " + c.logged}));
    }
}

TEST(ShellRoutesTest, LinksInLogLinesLeaveOutTheirQuery) {
    Harness h;
    LogStore::shared().clear();
    h.post("quillary.youTubeIntake", {}, QString("https://www.youtube.com/watch?v=abc&token=x#t=3"));
    h.post("quillary.youTubeIntake", {}, QString("https://user:pw@evil.example/watch?v=abc"));
    EXPECT_EQ(testing::loggedLines("YouTubeIntake"),
              (Calls{"AppShell: YouTube intake → Add tab url=https://www.youtube.com/watch",
                     "AppShell: YouTube intake ignored — not a YouTube video link url=https://evil.example/watch"}));
}

TEST(ShellRoutesTest, OpenAddSourceReadsSearchTextThenKind) {
    struct Case {
        const char* label;
        QVariantMap userInfo;
        std::function<void(const AppShellAddSourceSheets::Flow&)> check;
        Calls posted = {};
    };
    using Flow = AppShellAddSourceSheets::Flow;
    const std::vector<Case> cases{
        {"search text wins over kind", info({{"prefillSearch", " news "}, {"kind", "youtube"}}),
         [](const Flow& f) {
             EXPECT_TRUE(f.showAddPodcast);
             EXPECT_FALSE(f.showAddYouTube);
             EXPECT_EQ(f.podcastPrefill, " news ");
         }},
        {"blank search text goes on with kind", info({{"prefillSearch", "  \n"}, {"kind", "youtube"}}),
         [](const Flow& f) { EXPECT_TRUE(f.showAddYouTube); }},
        {"blank search text and no kind", info({{"prefillSearch", " "}, {"source", "palette"}}),
         [](const Flow& f) { EXPECT_FALSE(f.showAddPodcast); }, {"quillary.navigateToTab tab=Add"}},
        {"another kind opens the router", info({{"kind", "feed"}, {"source", "tour"}}),
         [](const Flow& f) {
             EXPECT_TRUE(f.showAddRouter);
             EXPECT_EQ(f.routerOpenSource, "tour");
             EXPECT_FALSE(f.routerInitialIntent);
         }},
        {"kind compared exactly", info({{"kind", "YouTube"}}),
         [](const Flow& f) {
             EXPECT_TRUE(f.showAddRouter);
             EXPECT_FALSE(f.routerOpenSource);
         }},
        {"empty kind", info({{"kind", ""}}), [](const Flow& f) { EXPECT_FALSE(f.showAddRouter); },
         {"quillary.navigateToTab tab=Add"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Harness h;
        h.post("quillary.openAddSource", c.userInfo);
        c.check(h.addSources.flow());
        EXPECT_FALSE(h.addSources.flow().addSheetOpenedFromRouter);
        EXPECT_FALSE(h.addSources.backToRouter());
        EXPECT_EQ(Calls(h.recorder.now.begin() + 1, h.recorder.now.end()), c.posted);
    }
}

TEST(ShellRoutesTest, ARoutedCardOffersTheWayBackAndTheRouterKeepsItsLastValue) {
    Harness h;
    h.addSources.flow().lastAddedValue = "https://feed.example/rss";
    h.post("quillary.addRoute", info({{"route", route(AddRoute::Kind::podcast, "news")}}));
    h.post("quillary.openAddSource", info({{"kind", "podcast"}}));
    EXPECT_EQ(h.addSources.flow().podcastPrefill, "news");
    h.post("quillary.addRoute", info({{"route", route(AddRoute::Kind::oneOff, "https://x.example/a.mp3")}}));
    std::function<void()> back = h.addSources.backToRouter();
    ASSERT_TRUE(back);
    back();
    const AppShellAddSourceSheets::Flow& flow = h.addSources.flow();
    EXPECT_TRUE(flow.showAddRouter);
    EXPECT_FALSE(flow.showAddPodcast || flow.showOneOff || flow.showBulkImport);
    EXPECT_FALSE(flow.podcastPrefill || flow.oneOffPrefill);
    EXPECT_EQ(flow.lastAddedValue, "https://feed.example/rss");
    EXPECT_FALSE(h.addSources.backToRouter());
}

TEST(ShellRoutesTest, TheInstagramCardStartsFromTheHandleAskedFor) {
    Harness h;
    h.hasInstagramAccount = true;
    LogStore::shared().clear();
    h.post("quillary.addRoute", info({{"route", route(AddRoute::Kind::instagram, "https://www.instagram.com/Some.Handle/")}}));
    EXPECT_TRUE(h.addSources.flow().showAddInstagram);
    EXPECT_EQ(h.addSources.flow().instagramPrefill, "some.handle");
    EXPECT_TRUE(h.addSources.backToRouter());
    EXPECT_EQ(testing::loggedLines("AddRouter").back(),
              "AddInstagram: routing fork target=readySheet accountConfigured=true");
}

TEST(ShellRoutesTest, InputReachesTheWindowOnlyWhileNoCardIsUp) {
    EXPECT_TRUE(AppShellAddSourceSheets::contentTakesInput(false, false));
    EXPECT_FALSE(AppShellAddSourceSheets::contentTakesInput(true, false));
    EXPECT_FALSE(AppShellAddSourceSheets::contentTakesInput(false, true));
}

TEST(ShellRoutesTest, AFindRequestFollowsTheLibrarySelection) {
    Harness h;
    std::optional<std::string> selected = "ep-1";
    AppShellRequestHandlers::Actions actions;
    actions.selectedEpisodeGuid = [&] { return selected; };
    AppShellRequestHandlers requests(h.center, actions);
    int changes = 0;
    QObject::connect(&requests, &AppShellRequestHandlers::findTargetChanged, [&] { ++changes; });
    h.post("quillary.find");
    h.post("quillary.find");
    EXPECT_EQ(changes, 1);
    selected.reset();
    h.post("quillary.find");
    EXPECT_FALSE(requests.findTarget());
    EXPECT_EQ(changes, 2);
}

}  // namespace
}  // namespace quillary::ui
