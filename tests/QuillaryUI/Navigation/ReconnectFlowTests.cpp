// Deferring and completing a reconnect over a real library database and
// followed-shows file, read and written on workers as the window does.
#include <QTest>
#include <gtest/gtest.h>

#include "Platform/UserDefaults/UserDefaults.hpp"
#include "QuillaryCore/Diagnostics/LogStore.hpp"
#include "QuillaryCore/Shows/ProvenanceStore.hpp"
#include "QuillaryCore/State/StateStore.hpp"
#include "QuillaryCore/State/Watchlist.hpp"
#include "QuillaryUI/Navigation/ReconnectStorage.hpp"
#include "QuillaryUI/Navigation/ShellFlows.hpp"
#include "QuillaryUI/Navigation/ShellState.hpp"
#include "QuillaryUI/Notifications/AppNotificationCenter.hpp"
#include "QuillaryUI/Notifications/AppNotificationPayload.hpp"
#include "QuillaryUI/Support/BackgroundTasks.hpp"
#include "tests/QuillaryUI/UITestSupport.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace quillary::ui {
namespace {

using Lines = std::vector<std::string>;

struct Harness {
    testsupport::TempDir folder;
    std::filesystem::path database = folder / "state.sqlite";
    std::filesystem::path watchlist = folder / "watchlist.yaml";
    platform::userdefaults::UserDefaults defaults{folder / "defaults.json"};
    ShellState state{defaults, [] { return std::string("now"); }};
    AppNotificationCenter center;
    QObject context;
    BackgroundTasks tasks;
    Lines calls;
    Lines posted;
    bool finished = false;
    ShellFlows flows{state, center, services()};

    Harness() {
        QObject::connect(&center, &AppNotificationCenter::posted, &center,
                         [this](const QString& name, const QVariantMap& info, const QVariant&) {
                             std::string line = name.toStdString();
                             for (const char* key : {"tab", "slug", "title", "style"}) {
                                 if (auto value = AppNotificationPayload::text(info, key)) line += " " + *value;
                             }
                             posted.push_back(line);
                             if (name == showErrorNotification) finished = true;
                         });
        state.reconnectTarget = ShellState::ReconnectTarget{"old-show", SourcePlatform::podcast, "old show"};
    }

    ShellFlows::Services services() {
        ShellFlows::Services s;
        s.deferProvenance = [this](const std::string& slug, std::chrono::system_clock::time_point until,
                                   ShellFlows::Done done) {
            tasks.run(
                &context,
                [this, slug, until] {
                    ReconnectStorage::deferUntil(slug, until, database);
                    return true;
                },
                [done](bool) { done(); });
        };
        s.bindSource = [this](const ShellFlows::PickedSource& source,
                              std::function<void(std::optional<std::string>)> answer) {
            tasks.run(&context, [this, source] { return ReconnectStorage::bind(source, database, watchlist); },
                      std::move(answer));
        };
        s.ingestReconnected = [this](const std::string& slug, std::function<void(bool)> done) {
            tasks.run(&context, [this, slug] { return ReconnectStorage::followedShow(slug, watchlist).has_value(); },
                      [this, done](bool found) {
                          calls.push_back(found ? "ingest" : "not followed");
                          done(found);
                      });
        };
        s.reloadLibrary = [this](ShellFlows::Done done) {
            calls.push_back("reload");
            done();
        };
        s.refreshStatusSnapshot = [this](ShellFlows::Done done) {
            calls.push_back("status");
            done();
            finished = true;
        };
        return s;
    }

    bool deferred(std::chrono::hours ahead) {
        return ProvenanceStore(StateStore(database, true))
            .isDeferred("old-show", std::chrono::system_clock::now() + ahead);
    }
};

TEST(ReconnectFlowTest, DeferringSnoozesTheShowForADayAndClosesThePanel) {
    Harness h;
    h.flows.deferReconnect("old-show");
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.finished; }));
    EXPECT_FALSE(h.state.reconnectTarget);
    EXPECT_EQ(h.calls, Lines{"status"});
    h.tasks.waitForDone();
    EXPECT_TRUE(h.deferred(std::chrono::hours(23)));
    EXPECT_FALSE(h.deferred(std::chrono::hours(25)));
}

TEST(ReconnectFlowTest, DeferringWithoutALibraryStillClosesThePanel) {
    Harness h;
    testsupport::writeFile(h.folder / "blocked", "a file, not a folder");
    h.database = h.folder / "blocked" / "state.sqlite";
    h.flows.deferReconnect("old-show");
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.finished; }));
    EXPECT_FALSE(h.state.reconnectTarget);
}

TEST(ReconnectFlowTest, ABoundSourceFollowsTheShowUnderItsSlugKeepsItsRecordAndEndsTheSnooze) {
    Harness h;
    ReconnectStorage::deferUntil("old-show", std::chrono::system_clock::now() + std::chrono::hours(24), h.database);
    const std::size_t from = testing::loggedLines("Reconnect").size();
    h.flows.completeReconnect({"old-show", "https://feeds.example.org/new.xml", "Old Show", std::nullopt,
                               SourcePlatform::podcast});
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.finished && h.posted.size() == 3; }));
    EXPECT_FALSE(h.state.reconnectTarget);
    EXPECT_EQ(h.calls, (Lines{"reload", "ingest", "reload", "status"}));
    EXPECT_EQ(h.posted, (Lines{"quillary.navigateToTab Shows", "quillary.selectShow old-show",
                               "quillary.showError Reconnected — transcripts kept success"}));
    const auto lines = testing::loggedLines("Reconnect");
    EXPECT_EQ(lines.at(from), "Reconnect: bound picked source to existing slug slug=old-show platform=podcast "
                              "url=https://feeds.example.org/new.xml");
    const Watchlist followed = Watchlist::load(h.watchlist);
    ASSERT_EQ(followed.shows.size(), 1u);
    EXPECT_EQ(followed.shows[0].slug, "old-show");
    EXPECT_FALSE(h.deferred(std::chrono::hours(1)));
    const auto record = ProvenanceStore(StateStore(h.database, true)).read("old-show");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->sourceURL, "https://feeds.example.org/new.xml");
}

TEST(ReconnectFlowTest, AFailedBindKeepsThePanelForAnotherPick) {
    Harness h;
    testsupport::writeFile(h.folder / "blocked", "a file, not a folder");
    h.watchlist = h.folder / "blocked" / "watchlist.yaml";
    const ShellState::ReconnectTarget shown = *h.state.reconnectTarget;
    h.flows.completeReconnect({"old-show", "https://feeds.example.org/new.xml", "Old Show", std::nullopt,
                               SourcePlatform::podcast});
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.finished; }));
    EXPECT_EQ(h.state.reconnectTarget, shown);
    EXPECT_EQ(h.posted, Lines{"quillary.showError Couldn't reconnect this show"});
    EXPECT_TRUE(h.calls.empty());
    EXPECT_EQ(testing::loggedLines("Reconnect").back().rfind("Reconnect: failed to bind picked source slug=old-show error=",
                                                             0),
              0u);
}

}  // namespace
}  // namespace quillary::ui
