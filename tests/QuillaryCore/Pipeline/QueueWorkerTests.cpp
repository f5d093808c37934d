#include "QuillaryCore/Pipeline/QueueWorker.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "QuillaryCore/Pipeline/Engines/MarkdownLibraryWriter.hpp"
#include "QuillaryCore/Foundation/Paths.hpp"
#include "tests/QuillaryCore/Pipeline/PipelineFakes.hpp"
#include "tests/TestSupport/TempDir.hpp"

using namespace quillary;
using namespace pipelinetest;
namespace fs = std::filesystem;

namespace {

class QueueWorkerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Paths::setTestOverrideUserDataDir(home.path());
        store.emplace(home / "state.sqlite", true);
        downloader = std::make_shared<FakeDownloader>(home / "media");
        // Every download waits at the gate; with `honourStop` a stop request lets it go as a cancellation.
        downloader->behaviour = [this](const Episode& episode, const EpisodeDownloader::Progress&,
                                       std::stop_token stop) {
            Gate& held = episode.guid == secondGateGuid ? secondGate : gate;
            if (!held.pass(stop, honourStop)) throw PipelineError::cancelled("transfer cancelled");
            return downloader->copyAudio(episode);
        };
    }
    void TearDown() override { Paths::setTestOverrideUserDataDir(std::nullopt); }

    void addPending(int count) {
        for (int i = 0; i < count; ++i) {
            store->episodes().upsertEpisodeFromFeed("show", "ep-" + std::to_string(i), "Episode",
                                                    fmt::format("2024-05-{:02}", i + 1),
                                                    "https://cdn.example.com/" + std::to_string(i) + ".mp3", 300,
                                                    EpisodeStatus::pending);
        }
    }
    std::unique_ptr<QueueWorker> worker(int limit, QueueWorker::DiskSpaceCheck disk = {}) {
        auto writer = std::make_shared<MarkdownLibraryWriter>(home / "out", Sidecars{},
                                                              std::vector<fs::path>{});
        Pipeline pipeline(*store, downloader, std::make_shared<FakeTranscriber>(), std::make_shared<FakeOCR>(), writer,
                          &bus,
                          ForceTranscribeStore(std::make_shared<platform::userdefaults::UserDefaults>(home / "d.json")));
        return std::make_unique<QueueWorker>(*store, std::move(pipeline), "oldest_first", limit, TaskQoS::utility, bus,
                                             std::nullopt, std::move(disk));
    }
    std::map<std::string, int> statusCounts() {
        std::map<std::string, int> counts;
        for (const auto& episode : store->episodes().allEpisodes()) ++counts[episode.statusText];
        return counts;
    }
    bool waitForStatusCount(const std::string& status, int expected) {
        for (int attempt = 0; attempt < 1000; ++attempt) {
            if (statusCounts()[status] == expected) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    int count(const std::string& type) {
        auto types = recorder.types();
        return static_cast<int>(std::count(types.begin(), types.end(), type));
    }

    testsupport::TempDir home;
    std::optional<StateStore> store;
    EventBus bus;
    EventRecorder recorder{bus};
    Gate gate;
    Gate secondGate;  // for the episode named here only
    std::string secondGateGuid;
    bool honourStop = false;
    std::shared_ptr<FakeDownloader> downloader;
};

TEST_F(QueueWorkerTest, NeverMoreRunsThanTheLimit) {
    addPending(5);
    auto queue = worker(2);
    queue->start();
    ASSERT_TRUE(gate.waitUntilHeld(2));
    // At capacity the worker waits: two claimed, three still pending.
    EXPECT_EQ(statusCounts()["pending"], 3);
    gate.releaseAll();
    ASSERT_TRUE(recorder.waitFor("run.finished"));
    EXPECT_LE(gate.maxHeld(), 2);
    EXPECT_EQ(statusCounts()["done"], 5);
    EXPECT_FALSE(queue->isRunning());
}

TEST_F(QueueWorkerTest, ALongDrainHoldsNoMoreRunThreadsThanTheLimit) {
    addPending(20);
    std::unique_ptr<QueueWorker> queue;
    std::mutex mostLock;
    std::size_t mostThreads = 0;
    downloader->behaviour = [&](const Episode& episode, const EpisodeDownloader::Progress&, std::stop_token) {
        const std::size_t held = queue->runThreadCount();
        {
            std::lock_guard guard(mostLock);
            mostThreads = std::max(mostThreads, held);
        }
        return downloader->copyAudio(episode);
    };
    queue = worker(3);
    queue->start();
    ASSERT_TRUE(recorder.waitFor("run.finished"));
    EXPECT_EQ(statusCounts()["done"], 20);
    EXPECT_GE(mostThreads, 1u);
    EXPECT_LE(mostThreads, 3u);
    EXPECT_EQ(queue->runThreadCount(), 0u);
}

TEST_F(QueueWorkerTest, FirstPauseLetsRunsFinishAndClaimsNothingMore) {
    addPending(4);
    auto queue = worker(2);
    queue->start();
    ASSERT_TRUE(gate.waitUntilHeld(2));
    queue->pause();
    EXPECT_TRUE(queue->isPaused());
    ASSERT_TRUE(recorder.waitFor("queue.paused"));
    gate.releaseAll();
    ASSERT_TRUE(recorder.waitFor("episode.transcribed", 2));
    queue.reset();  // waits for the drain
    EXPECT_EQ(statusCounts()["done"], 2);
    EXPECT_EQ(statusCounts()["pending"], 2);
    EXPECT_EQ(count("run.finished"), 0);
}

TEST_F(QueueWorkerTest, SecondPauseCancelsRunsBackToPending) {
    honourStop = true;
    addPending(3);
    auto queue = worker(2);
    queue->start();
    ASSERT_TRUE(gate.waitUntilHeld(2));
    queue->stopImmediately();
    EXPECT_FALSE(queue->isRunning());
    EXPECT_TRUE(queue->isPaused());
    ASSERT_TRUE(recorder.waitFor("queue.paused"));
    queue.reset();
    EXPECT_EQ(statusCounts()["pending"], 3);
    for (const auto& episode : store->episodes().allEpisodes()) {
        EXPECT_FALSE(episode.attemptedAt) << episode.guid;
        EXPECT_EQ(episode.attempts, 0) << episode.guid;
    }
    EXPECT_EQ(count("run.finished"), 0);
}

TEST_F(QueueWorkerTest, ResumeWhileThePausedDrainWindsDownIsHonoured) {
    addPending(4);
    auto queue = worker(2);
    queue->start();
    ASSERT_TRUE(gate.waitUntilHeld(2));
    queue->pause();
    queue->resume();
    EXPECT_FALSE(queue->isPaused());
    gate.releaseAll();
    ASSERT_TRUE(recorder.waitFor("run.finished"));
    EXPECT_EQ(statusCounts()["done"], 4);
    EXPECT_EQ(count("queue.paused"), 1);
    EXPECT_EQ(count("queue.resumed"), 1);
}

// Stopped runs may take a moment to give their episodes back. A resume in
// that moment must neither claim beside them (the limit) nor conclude that
// nothing is left to claim: their episodes are about to return.
TEST_F(QueueWorkerTest, ResumeAfterAnImmediatePauseClaimsOnceTheStoppedRunsHaveEnded) {
    addPending(2);
    Gate windDown;  // a stopped transfer lingers here before it gives up
    std::atomic<int> inFlight{0};
    std::atomic<int> mostInFlight{0};
    downloader->behaviour = [&](const Episode& episode, const EpisodeDownloader::Progress&, std::stop_token stop) {
        const int now = ++inFlight;
        for (int most = mostInFlight; now > most && !mostInFlight.compare_exchange_weak(most, now);) {
        }
        const bool through = gate.pass(stop, true);
        if (!through) windDown.pass({}, false);
        --inFlight;
        if (!through) throw PipelineError::cancelled("transfer cancelled");
        return downloader->copyAudio(episode);
    };
    auto queue = worker(2);
    queue->start();
    ASSERT_TRUE(gate.waitUntilHeld(2));
    queue->stopImmediately();
    ASSERT_TRUE(windDown.waitUntilHeld(2));
    queue->resume();
    EXPECT_TRUE(queue->isRunning());
    ASSERT_TRUE(recorder.waitFor("queue.resumed"));
    gate.releaseAll();
    windDown.releaseAll();
    ASSERT_TRUE(recorder.waitFor("run.finished"));
    queue.reset();
    EXPECT_EQ(statusCounts()["done"], 2);
    EXPECT_EQ(count("run.finished"), 1);
    EXPECT_EQ(mostInFlight, 2);
}

TEST_F(QueueWorkerTest, LowDiskPausesBeforeClaiming) {
    addPending(2);
    auto queue = worker(2, [] { return true; });
    queue->start();
    ASSERT_TRUE(recorder.waitFor("queue.paused"));
    const auto types = recorder.types();
    EXPECT_EQ(types, (std::vector<std::string>{"run.started", "queue.disk_full", "queue.paused"}));
    EXPECT_EQ(downloader->calls, 0);
    EXPECT_TRUE(queue->isPaused());
    queue.reset();
    EXPECT_EQ(statusCounts()["pending"], 2);
}

TEST_F(QueueWorkerTest, EpisodeQueuedWhileTheLastRunWorksIsClaimedInTheSameDrain) {
    addPending(1);
    auto queue = worker(2);
    queue->start();
    ASSERT_TRUE(gate.waitUntilHeld(1));
    store->episodes().upsertEpisodeFromFeed("show", "late", "Late", "2024-06-01", "https://cdn.example.com/late.mp3",
                                            300, EpisodeStatus::pending);
    gate.releaseAll();
    ASSERT_TRUE(recorder.waitFor("run.finished"));
    EXPECT_EQ(statusCounts()["done"], 2);
    EXPECT_EQ(count("run.started"), 1);
}

TEST_F(QueueWorkerTest, EmptyQueueStartsAndFinishesAtOnce) {
    auto queue = worker(1);
    queue->start();
    ASSERT_TRUE(recorder.waitFor("run.finished"));
    EXPECT_EQ(recorder.types(), (std::vector<std::string>{"run.started", "run.finished"}));
}

TEST_F(QueueWorkerTest, StartAfterStopKeepsTheNewDrainRunning) {
    addPending(2);
    secondGateGuid = "ep-1";
    auto queue = worker(1);
    queue->start();
    ASSERT_TRUE(gate.waitUntilHeld(1));
    queue->stop();   // the old drain waits for its run, which ignores the cancellation
    queue->start();  // a new drain; it claims the second episode
    ASSERT_TRUE(secondGate.waitUntilHeld(1));
    gate.releaseAll();  // the old drain's run ends as cancelled after its engine call, and the old drain ends
    ASSERT_TRUE(recorder.waitFor("episode.transcribe_started", 1));
    EXPECT_TRUE(queue->isRunning());
    // The new drain looks for more work once its run ends; the put-back must come first.
    ASSERT_TRUE(waitForStatusCount("pending", 1));
    secondGate.releaseAll();
    ASSERT_TRUE(recorder.waitFor("run.finished"));
    queue.reset();
    EXPECT_EQ(count("run.finished"), 1);
    // The cancelled run put its episode back at once, so the new drain took it too.
    EXPECT_EQ(statusCounts()["done"], 2);
}

}  // namespace
