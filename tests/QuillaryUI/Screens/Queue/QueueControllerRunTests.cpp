#include "tests/QuillaryUI/Screens/Queue/QueueControllerFixture.hpp"

#include "Platform/UserDefaults/UserDefaults.hpp"
#include "QuillaryCore/Events/EventType.hpp"

namespace quillary::ui {
namespace {
using testing::publish;
using testing::QueueControllerTest;
using namespace std::chrono_literals;

class QueueRunControlTest : public QueueControllerTest {
protected:
    // A manual limit of `limit` in power mode.
    void limitTo(int limit) {
        platform::userdefaults::UserDefaults(Paths::userDefaultsURL()).setBool("transcribeConcurrencyAuto", false);
        controller->applyMode(true, limit);
    }
    bool runStateIs(QueueRunState state) {
        return waitFor([&] { return controller->runState() == state; });
    }
};

TEST_F(QueueRunControlTest, TheLimitHoldsAcrossAPauseAndAStartDuringPausing) {
    addPending({"a", "b", "c", "d", "e"});
    QueueController& queue = make();
    ASSERT_TRUE(showsItems({"a", "b", "c", "d", "e"}));
    limitTo(2);
    EXPECT_EQ(queue.workerConfig().concurrencyLimit, 2);

    queue.start(std::nullopt);
    ASSERT_TRUE(waitFor([&] { return gate->held() == 2; }));

    queue.pause();  // the two in flight go on
    EXPECT_EQ(queue.runState(), QueueRunState::pausing);
    queue.start(std::nullopt);  // resumes the run; no second worker beside the first
    EXPECT_EQ(queue.runState(), QueueRunState::running);
    // The worker may wait for the rest of its pausing work before it claims again.
    gate->release(1);
    ASSERT_TRUE(waitFor([&] { return countWithStatus("failed") == 1; }));

    gate->release(4);
    ASSERT_TRUE(waitFor([&] { return countWithStatus("failed") == 5; }));
    ASSERT_TRUE(runStateIs(QueueRunState::stopped));
    EXPECT_EQ(gate->maxHeld(), 2);
    EXPECT_EQ(logged("QueueRunner", "Queue run started").size(), 1u);
    EXPECT_EQ(logged("QueueController", "QueueController.start() during a pause — resuming the current run").size(),
              1u);
}

// The second pause stops the work in flight; the start resumes the run.
TEST_F(QueueRunControlTest, AStartAfterAnImmediatePauseClaimsAgainWithinTheLimit) {
    addPending({"a", "b", "c", "d", "e"});
    QueueController& queue = make();
    ASSERT_TRUE(showsItems({"a", "b", "c", "d", "e"}));
    limitTo(2);
    queue.start(std::nullopt);
    ASSERT_TRUE(waitFor([&] { return gate->held() == 2; }));
    queue.pause();
    queue.pause();  // stops the two in flight; they go back to pending
    EXPECT_EQ(queue.runState(), QueueRunState::paused);
    ASSERT_TRUE(waitFor([&] { return gate->held() == 0 && countWithStatus("pending") == 5; }));
    queue.start(std::nullopt);
    ASSERT_TRUE(waitFor([&] { return gate->held() == 2; }));
    gate->release(5);
    ASSERT_TRUE(waitFor([&] { return countWithStatus("failed") == 5; }));
    EXPECT_EQ(gate->maxHeld(), 2);
}

TEST_F(QueueRunControlTest, StartWhileRunningOnlyLogs) {
    addPending({"a"});
    QueueController& queue = make();
    ASSERT_TRUE(showsItems({"a"}));
    queue.start(std::vector<std::string>{"show", "other"});
    const auto starting = logged("QueueController", "QueueController starting queue");
    ASSERT_EQ(starting.size(), 1u);
    EXPECT_EQ(context(starting[0], "scoped"), "2 show(s)");
    EXPECT_EQ(context(starting[0], "pauseGuardActive"), "true");
    EXPECT_EQ(context(starting[0], "pending"), "1");
    queue.start(std::nullopt);
    EXPECT_EQ(logged("QueueController", "QueueController.start() ignored — already running").size(), 1u);
    EXPECT_EQ(logged("QueueController", "QueueController starting queue").size(), 1u);
    EXPECT_EQ(logged("QueueRunner", "Queue run started").size(), 1u);
}

TEST_F(QueueRunControlTest, StopAfterStopsOnceItsTargetLeavesTheQueue) {
    addPending({"a", "b", "c"});
    QueueController& queue = make();
    ASSERT_TRUE(showsItems({"a", "b", "c"}));

    queue.stopQueueAfter("c");  // set while stopped: its leaving only clears it
    queue.removeFromQueue({"c"});
    ASSERT_TRUE(showsItems({"a", "b"}));

    queue.start(std::nullopt);
    ASSERT_TRUE(waitFor([&] { return gate->held() == 1; }));
    queue.stopQueueAfter("a");
    gate->release(1);
    ASSERT_TRUE(runStateIs(QueueRunState::stopped));
    const auto stopped = logged("QueueController", "Stop-after target finished — stopping queue");
    ASSERT_EQ(stopped.size(), 1u);
    EXPECT_EQ(context(stopped[0], "guid"), "a");
    // The episode claimed after the target was stopped with the run.
    ASSERT_TRUE(waitFor([&] { return statusOf("b") == "pending"; }));
}

TEST_F(QueueRunControlTest, EnqueueFrontPutsTheEpisodeFirstAndStarts) {
    addPending({"a", "b"});
    QueueController& queue = make();
    ASSERT_TRUE(showsItems({"a", "b"}));
    queue.enqueueFrontAndStart("b", true);
    ASSERT_TRUE(runStateIs(QueueRunState::running));
    ASSERT_TRUE(waitFor([&] { return statusOf("b") == "downloading"; }));
    EXPECT_EQ(statusOf("a"), "pending");
    const auto enqueued = logged("QueueController", "Enqueued to front");
    ASSERT_EQ(enqueued.size(), 1u);
    EXPECT_EQ(context(enqueued[0], "oneOff"), "true");
}

// The run must count the episode it was started for: a run that then
// transcribes nothing (here, the episode's show is paused) says why.
TEST_F(QueueRunControlTest, EnqueueFrontStartsOnlyOnceTheQueueHoldsTheEpisode) {
    Show quiet = show("quiet", "Quiet");
    quiet.enabled = false;
    follow({quiet});
    add({episode("q", "quiet", "failed")});
    QueueController& queue = make();
    queue.enqueueFrontAndStart("q", false);
    ASSERT_TRUE(waitFor([&] { return banners().size() == 1; }));
    EXPECT_EQ(banners()[0]["title"].toString(), "Show paused — enable it to transcribe");
    const auto started = logged("QueueRunner", "Queue run started");
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(context(started[0], "pending"), "1");
}

// Local files and one-off links wait in a pseudo-show that is disabled only
// so the poller passes over it: the queue transcribes them.
TEST_F(QueueRunControlTest, AOneOffPseudoShowIsNotPaused) {
    Show local = show("local-files", "Local files");
    local.enabled = false;
    local.oneOff = true;
    Show quiet = show("quiet", "Quiet");
    quiet.enabled = false;
    follow({local, quiet});
    add({episode("q", "quiet", "pending"), episode("local:1", "local-files", "pending")});
    QueueController& queue = make();
    ASSERT_TRUE(waitFor([&] { return queue.items().size() == 2; }));
    queue.start(std::nullopt);
    ASSERT_TRUE(waitFor([&] { return gate->held() == 1; }));
    EXPECT_EQ(statusOf("local:1"), "downloading");
    EXPECT_EQ(statusOf("q"), "pending");
    gate->release(1);
    ASSERT_TRUE(runStateIs(QueueRunState::stopped));
    EXPECT_EQ(gate->maxHeld(), 1);
    EXPECT_EQ(statusOf("q"), "pending");
}

TEST_F(QueueRunControlTest, AutoStartNeedsTheSettingAndAQueue) {
    QueueController& queue = make();
    Settings settings;
    settings.autoStartQueue = true;
    settings.autoStartDelaySeconds = -5;  // taken as none
    queue.autoStartIfEnabled(settings);  // empty queue: nothing
    queue.waitForBackgroundWork();
    QCoreApplication::processEvents();
    EXPECT_TRUE(logged("QueueController", "QueueController: auto-starting queue (autoStartQueue on)").empty());

    addPending({"a"});
    settings.autoStartQueue = false;
    queue.autoStartIfEnabled(settings);
    settings.autoStartQueue = true;
    queue.autoStartIfEnabled(settings);
    ASSERT_TRUE(runStateIs(QueueRunState::running));
    const auto started = logged("QueueController", "QueueController: auto-starting queue (autoStartQueue on)");
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(context(started[0], "delaySec"), "0");
    EXPECT_EQ(context(started[0], "pending"), "1");
}

TEST_F(QueueRunControlTest, ARunThatClaimsOnlyPausedShowsSaysSo) {
    Show quiet = show("quiet", "Quiet");
    quiet.enabled = false;
    follow({quiet});
    struct Case {
        std::optional<std::chrono::seconds> attemptedAgo;
        QString title;
        std::string allPaused;
        std::string backoff;
    };
    const std::vector<Case> cases{
        {std::nullopt, "Show paused — enable it to transcribe", "true", "false"},
        {30s, "Nothing was transcribed", "false", "true"},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(run);
        Episode waiting = episode("q" + std::to_string(run), "quiet", "pending");
        if (c.attemptedAgo) waiting.attemptedAt = Event::iso(now - *c.attemptedAgo);
        add({waiting});
        QueueController& queue = make();
        ASSERT_TRUE(waitFor([&] { return !queue.items().empty(); }));
        queue.start(std::nullopt);
        ASSERT_TRUE(waitFor([&] { return banners().size() == static_cast<std::size_t>(run + 1); }));
        EXPECT_EQ(banners().back()["title"].toString(), c.title);
        const auto line = logged("QueueController", "QueueController: run finished with 0 completed — surfacing no-op message");
        ASSERT_EQ(line.size(), static_cast<std::size_t>(run + 1));
        EXPECT_EQ(context(line.back(), "allPaused"), c.allPaused);
        EXPECT_EQ(context(line.back(), "anyInRetryBackoff"), c.backoff);
        // The paused show's episode was never claimed.
        EXPECT_EQ(gate->maxHeld(), 0);
        offThread([&] { store().episodes().setStatus(waiting.guid, EpisodeStatus::skipped); });
        ++run;
    }
}

TEST_F(QueueRunControlTest, DiskFullBannersAreThrottledToOneInTenSeconds) {
    addPending({"a"});
    const auto t0 = now;
    scriptedTimes = {t0, t0 + 4s, t0 + 11s, t0 + 30s};
    QueueController& queue = make();
    ASSERT_TRUE(showsItems({"a"}));

    for (int i = 0; i < 3; ++i) publish(bus, Event(EventType::queueDiskFull));
    ASSERT_TRUE(waitFor([&] { return banners().size() == 2; }));
    EXPECT_EQ(logged("QueueController", "QueueController: disk full — pausing queue and surfacing banner").size(), 2u);
    EXPECT_TRUE(logged("QueueController", "QueueController pause requested").empty());  // stopped: no pause
    EXPECT_EQ(banners()[0]["action"].toString(), "manageStorage");
    EXPECT_EQ(banners()[0]["action2"].toString(), "openTrash");
    EXPECT_EQ(banners()[0]["title"].toString(), "Low disk space — queue paused");

    queue.start(std::nullopt);
    ASSERT_TRUE(waitFor([&] { return gate->held() == 1; }));
    publish(bus, Event(EventType::queueDiskFull));
    ASSERT_TRUE(waitFor([&] { return banners().size() == 3; }));
    EXPECT_EQ(queue.runState(), QueueRunState::pausing);
}

TEST_F(QueueRunControlTest, ABatchOpensTheFirstTranscriptOnceWhenItsLastMemberFinishes) {
    addPending({"a", "b", "c", "d", "x"});
    QueueController& queue = make();
    ASSERT_TRUE(showsItems({"a", "b", "c", "d", "x"}));
    const QString library = "quillary.showLibraryTranscript";

    queue.enqueueBatchAndRouteOnComplete({"a", "b", "c"});
    queue.enqueueFrontAndStart("x", true);
    for (const char* guid : {"c", "x", "a"}) publish(bus, Event(EventType::episodeTranscribed, "show", std::string(guid)));
    ASSERT_TRUE(waitFor([&] { return posted(library).size() == 1; }));
    EXPECT_EQ(posted(library)[0]["guid"].toString(), "x");  // the single episode routes on its own

    publish(bus, Event(EventType::episodeTranscribed, "show", std::string("b")));
    ASSERT_TRUE(waitFor([&] { return posted(library).size() == 2; }));
    EXPECT_EQ(posted(library)[1]["guid"].toString(), "a");
    const auto routed = logged("QueueController", "Queue: batch complete — routing to Library once");
    ASSERT_EQ(routed.size(), 1u);
    EXPECT_EQ(context(routed[0], "firstGuid"), "a");

    // A batch whose last open member is deferred is emptied and never routes.
    // The finish events and the removal reach the controller from different
    // threads, so each step waits for the controller to have handled the one
    // before: finish events arrive in the order published, and a one-off
    // published after them opens its transcript once they have been handled.
    const auto finishesHandled = [&] {
        const std::size_t routes = posted(library).size();
        queue.enqueueFrontAndStart("x", true);
        publish(bus, Event(EventType::episodeTranscribed, "show", std::string("x")));
        return waitFor([&] { return posted(library).size() == routes + 1; });
    };
    queue.enqueueBatchAndRouteOnComplete({"d", "b"});
    publish(bus, Event(EventType::episodeTranscribed, "show", std::string("b")));
    ASSERT_TRUE(finishesHandled());
    queue.removeFromQueue({"d"});
    ASSERT_TRUE(waitFor([&] { return !logged("QueueController", "Queue: dropped removed guid from in-flight batch").empty(); }));
    EXPECT_EQ(statusOf("d"), "deferred");
    publish(bus, Event(EventType::episodeTranscribed, "show", std::string("d")));
    ASSERT_TRUE(finishesHandled());
    std::vector<QString> opened;
    for (const QVariantMap& info : posted(library)) opened.push_back(info["guid"].toString());
    EXPECT_EQ(opened, (std::vector<QString>{"x", "a", "x", "x"}));
}

TEST_F(QueueControllerTest, FinishedGuidsAreThoseDone) {
    add({episode("done-1", "show", "done"), episode("pending-1", "show", "pending")});
    QueueController& queue = make();
    std::optional<std::set<std::string>> done;
    queue.finishedGuids({"done-1", "pending-1", "absent"}, [&](std::set<std::string> found) { done = found; });
    ASSERT_TRUE(waitFor([&] { return done.has_value(); }));
    EXPECT_EQ(*done, (std::set<std::string>{"done-1"}));
}

}  // namespace
}  // namespace quillary::ui
