#include "QuillaryCore/Pipeline/QueueRunner.hpp"

#include <gtest/gtest.h>

#include "Platform/Concurrency/ManualMainLoop.hpp"
#include "QuillaryCore/Events/EventType.hpp"
#include "QuillaryCore/Pipeline/Engines/MarkdownLibraryWriter.hpp"
#include "QuillaryCore/Foundation/Paths.hpp"
#include "tests/QuillaryCore/Pipeline/PipelineFakes.hpp"
#include "tests/TestSupport/TempDir.hpp"

using namespace quillary;
using namespace pipelinetest;
using platform::concurrency::MainQueue;
namespace fs = std::filesystem;

namespace {

class QueueRunnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        MainQueue::bind(loop.poster());
        Paths::setTestOverrideUserDataDir(home.path());
        store.emplace(home / "state.sqlite", true);
        downloader = std::make_shared<FakeDownloader>(home / "media");
        downloader->behaviour = [this](const Episode& episode, const EpisodeDownloader::Progress&, std::stop_token stop) {
            if (!gate.pass(stop, true)) throw PipelineError::cancelled("transfer cancelled");
            return downloader->copyAudio(episode);
        };
        runner.emplace(bus);
        runner->onRunStateChanged = [this] { ++stateChanges; };
        runner->onRunFinishedNoOp = [this] { ++noOps; };
    }
    void TearDown() override {
        runner.reset();
        MainQueue::unbind();
        Paths::setTestOverrideUserDataDir(std::nullopt);
    }

    void addPending(int count) {
        for (int i = 0; i < count; ++i) {
            store->episodes().upsertEpisodeFromFeed("show", "ep-" + std::to_string(i), "Episode",
                                                    "2024-05-0" + std::to_string(i + 1),
                                                    "https://cdn.example.com/" + std::to_string(i) + ".mp3", 300,
                                                    EpisodeStatus::pending);
        }
    }
    QueueRunner::RunSetup setup() {
        QueueRunner::RunSetup run{*store, reader(), downloader, std::make_shared<FakeTranscriber>(),
                                  std::make_shared<FakeOCR>(),
                                  std::make_shared<MarkdownLibraryWriter>(home / "out", Sidecars{}, std::vector<fs::path>{})};
        run.config = WorkerConfig(2, TaskQoS::utility);
        run.pollInterval = std::chrono::milliseconds(5);
        run.forceStore = ForceTranscribeStore(std::make_shared<platform::userdefaults::UserDefaults>(home / "d.json"));
        return run;
    }
    bool runUntil(const std::function<bool()>& done) { return loop.runUntil(done, kGenerousTimeout); }
    StateReader reader() { return QueueRunner::openReader(home / "state.sqlite"); }
    // Loads through the reader and drives the main loop until the items are shown.
    bool loaded(std::size_t count) {
        runner->load(reader());
        return runUntil([&] { return runner->items().size() == count; });
    }

    testsupport::TempDir home;
    platform::concurrency::ManualMainLoop loop;
    EventBus bus;
    std::optional<StateStore> store;
    std::shared_ptr<FakeDownloader> downloader;
    Gate gate;
    std::optional<QueueRunner> runner;
    int stateChanges = 0;
    int noOps = 0;
};

TEST_F(QueueRunnerTest, RunStateFollowsPauseResumeAndTheEndOfTheRun) {
    addPending(2);
    ASSERT_TRUE(loaded(2));
    ASSERT_EQ(runner->items().size(), 2u);

    runner->start(setup());
    EXPECT_EQ(runner->runState(), QueueRunState::running);
    EXPECT_EQ(stateChanges, 1);
    runner->start(setup());  // ignored while running
    EXPECT_EQ(stateChanges, 1);
    loop.runPending();  // the worker's start
    ASSERT_TRUE(gate.waitUntilHeld(2));

    runner->pause();
    EXPECT_EQ(runner->runState(), QueueRunState::pausing);
    runner->pause();  // before the worker's "queue.paused" arrived: immediate stop
    EXPECT_EQ(runner->runState(), QueueRunState::paused);
    runner->pause();  // already paused: nothing
    EXPECT_EQ(stateChanges, 3);
    ASSERT_TRUE(runUntil([&] { return store->episodes().episodeCountByStatus()["pending"] == 2; }));

    runner->resume();
    EXPECT_EQ(runner->runState(), QueueRunState::running);
    gate.releaseAll();
    ASSERT_TRUE(runUntil([&] { return runner->runState() == QueueRunState::stopped; }));
    EXPECT_EQ(runner->completedInRun(), 2);
    EXPECT_TRUE(runner->items().empty());
    EXPECT_EQ(noOps, 0);
    EXPECT_EQ(runner->elapsedFormatted(), "\u2014");
    EXPECT_NE(runner->startedFormatted(), "\u2014");

    const int before = stateChanges;
    runner->stop();  // also when stopped: logged and announced
    EXPECT_EQ(stateChanges, before + 1);
}

TEST_F(QueueRunnerTest, ProgressEventsUpdateListedItemsClamped) {
    addPending(1);
    ASSERT_TRUE(loaded(1));
    int itemChanges = 0;
    runner->onItemsChanged = [&] { ++itemChanges; };
    runner->start(setup());
    loop.runPending();
    ASSERT_TRUE(gate.waitUntilHeld(1));

    bus.emit(Event(EventType::episodeProgress, "show", "ep-0", {{"fraction", 1.7}, {"phase", "transcribing"}}));
    ASSERT_TRUE(runUntil([&] { return runner->items().at(0).progress == 1.0; }));
    EXPECT_EQ(runner->items().at(0).phase, "transcribing");
    bus.emit(Event(EventType::episodeProgress, "show", "ep-0", {{"fraction", -0.2}}));
    ASSERT_TRUE(runUntil([&] { return runner->items().at(0).progress == 0.0; }));
    EXPECT_EQ(runner->items().at(0).phase, "transcribing");
    EXPECT_GE(itemChanges, 2);

    gate.releaseAll();
    ASSERT_TRUE(runUntil([&] { return runner->runState() == QueueRunState::stopped; }));
}

TEST_F(QueueRunnerTest, RunThatFinishesNothingDespiteItemsIsReported) {
    addPending(1);
    // Claimed elsewhere: listed as active, but not claimable by this run.
    store->episodes().claimNextPending("oldest_first", std::nullopt, std::nullopt, 0, std::chrono::system_clock::now());
    ASSERT_TRUE(loaded(1));
    runner->start(setup());
    ASSERT_TRUE(runUntil([&] { return runner->runState() == QueueRunState::stopped; }));
    EXPECT_EQ(noOps, 1);
}

TEST(QueueRunnerEstimates, ExamplesAndTextForms) {
    EXPECT_EQ(QueueRunner::etaSeconds(600, 2, 3, std::nullopt), 900);
    EXPECT_EQ(QueueRunner::etaSeconds(120, 0, 2, 0.4), 780);
    EXPECT_FALSE(QueueRunner::etaSeconds(120, 0, 2, 0.04));
    EXPECT_FALSE(QueueRunner::etaSeconds(600, 2, 0, std::nullopt));
    EXPECT_FALSE(QueueRunner::etaSeconds(std::nullopt, 2, 3, 0.5));
    EXPECT_EQ(QueueRunner::estimatedSecondsPerEpisode(600, 2, std::nullopt), 300);
    EXPECT_EQ(QueueRunner::estimatedSecondsPerEpisode(120, 0, 0.4), 300);
    EXPECT_FALSE(QueueRunner::estimatedSecondsPerEpisode(120, 0, 0.04));

    EXPECT_EQ(QueueRunner::formatDuration(3725), "1h 2m");
    EXPECT_EQ(QueueRunner::formatDuration(125), "2m 5s");
    EXPECT_EQ(QueueRunner::formatDuration(42.9), "42s");
    EXPECT_EQ(QueueRunner::formatDuration(0), "0s");
}

TEST(QueueRunnerEstimates, QueueOrderPriorityThenSequenceThenDate) {
    auto row = [](std::string guid, std::int64_t priority, std::optional<std::int64_t> seq, std::string date) {
        Episode episode;
        episode.guid = std::move(guid);
        episode.priority = priority;
        episode.backfillSeq = seq;
        episode.pubDate = std::move(date);
        return episode;
    };
    std::vector<Episode> rows{row("old", 0, std::nullopt, "2023-01-01"), row("new", 0, std::nullopt, "2024-01-01"),
                              row("seq9", 0, 9, "2020-01-01"),          row("seq7", 0, 7, "2025-01-01"),
                              row("front", 1000000, std::nullopt, "2025-06-01")};
    QueueRunner::sortInQueueOrder(rows);
    std::vector<std::string> order;
    for (const auto& episode : rows) order.push_back(episode.guid);
    EXPECT_EQ(order, (std::vector<std::string>{"front", "seq7", "seq9", "old", "new"}));
}

}  // namespace
