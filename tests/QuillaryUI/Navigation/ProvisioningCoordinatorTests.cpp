#include "QuillaryUI/Navigation/ProvisioningCoordinator.hpp"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

#include <QTest>
#include <gtest/gtest.h>

#include "Platform/Concurrency/Cancellation.hpp"
#include "QuillaryCore/Diagnostics/LogStore.hpp"

namespace quillary::ui {
namespace {

class RecordingNotifications : public ProvisioningCoordinator::Notifications {
public:
    void seedModelReady(const std::string& engineLabel) override { ready.push_back(engineLabel); }
    void seedModelFailed(const std::string& engineLabel, const std::string& reason) override {
        failed.emplace_back(engineLabel, reason);
    }
    std::vector<std::string> ready;
    std::vector<std::pair<std::string, std::string>> failed;
};

// A model download the test steers: it reports the fractions it is given
// and ends the way the test says, when the test says so.
class SteeredDownload {
public:
    enum class End { succeed, fail, cancel };

    ModelProvisioner provisioner(bool cached = false) {
        ModelProvisioner made;
        made.engineLabel = "Qwen3-ASR 1.7B";
        made.sizeGB = 2.345;
        made.isCached = [cached] { return cached; };
        made.download = [this](const ModelProvisioner::Progress& progress, std::stop_token) { run(progress); };
        return made;
    }
    void report(double fraction) { push([&] { reports.push_back(fraction); }); }
    void end(End how) { push([&] { ending = how; }); }
    int calls() const { return calls_; }

private:
    void push(const std::function<void()>& change) {
        std::lock_guard guard(lock);
        change();
        changed.notify_all();
    }
    void run(const ModelProvisioner::Progress& progress) {
        ++calls_;
        std::unique_lock guard(lock);
        while (true) {
            changed.wait(guard, [&] { return !reports.empty() || ending; });
            while (!reports.empty()) {
                const double fraction = reports.front();
                reports.erase(reports.begin());
                progress(fraction);
            }
            if (!ending) continue;
            const End how = *ending;
            ending.reset();
            if (how == End::fail) throw std::runtime_error("the mirror answered 503");
            if (how == End::cancel) throw platform::concurrency::CancelledError();
            return;
        }
    }

    std::mutex lock;
    std::condition_variable changed;
    std::vector<double> reports;
    std::optional<End> ending;
    std::atomic<int> calls_{0};
};

class ProvisioningCoordinatorTest : public ::testing::Test {
protected:
    static bool waitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, 20000); }
    std::size_t lines(const std::string& message) const {
        std::size_t count = 0;
        for (const LogLine& line : LogStore::shared().snapshot()) {
            if (line.date >= started && line.component == "Provisioning" && line.message == message) ++count;
        }
        return count;
    }

    std::chrono::system_clock::time_point started = std::chrono::system_clock::now();
    ProvisioningCoordinator coordinator;
    std::shared_ptr<RecordingNotifications> notifications = std::make_shared<RecordingNotifications>();
    SteeredDownload download;
};

TEST_F(ProvisioningCoordinatorTest, ACachedModelIsReadyAtOnceWithoutANotification) {
    coordinator.start(download.provisioner(true), notifications);
    EXPECT_EQ(coordinator.state(), ProvisioningState::ready());
    EXPECT_EQ(coordinator.engineLabel(), "Qwen3-ASR 1.7B");
    EXPECT_FALSE(coordinator.statusLine().has_value());
    EXPECT_EQ(lines("ProvisioningCoordinator: starting model download"), 0u);
    QCoreApplication::processEvents();
    EXPECT_TRUE(notifications->ready.empty());
    EXPECT_EQ(download.calls(), 0);
}

TEST_F(ProvisioningCoordinatorTest, OneDownloadReportsItsProgressAndEndsReady) {
    coordinator.start(download.provisioner(), notifications);
    EXPECT_EQ(coordinator.state(), ProvisioningState::downloading(0));
    EXPECT_EQ(coordinator.statusLine(), QString("Downloading Qwen3-ASR 1.7B — 0%"));
    coordinator.start(download.provisioner(true), notifications);  // a download runs: nothing changes
    EXPECT_EQ(coordinator.state(), ProvisioningState::downloading(0));
    EXPECT_EQ(lines("ProvisioningCoordinator: starting model download"), 1u);

    for (const auto& [fraction, text] : std::vector<std::pair<double, QString>>{
             {0.425, "Downloading Qwen3-ASR 1.7B — 43%"}, {1.0, "Downloading Qwen3-ASR 1.7B — 100%"}}) {
        download.report(fraction);
        ASSERT_TRUE(waitFor([&] { return coordinator.statusLine() == text; })) << fraction;
    }
    download.end(SteeredDownload::End::succeed);
    ASSERT_TRUE(waitFor([&] { return coordinator.state() == ProvisioningState::ready(); }));
    EXPECT_EQ(notifications->ready, std::vector<std::string>{"Qwen3-ASR 1.7B"});
    EXPECT_EQ(lines("ProvisioningCoordinator: model ready"), 1u);
    EXPECT_EQ(download.calls(), 1);
}

TEST_F(ProvisioningCoordinatorTest, AFailureIsKeptAgainstLateProgressAndNotifiedOnce) {
    coordinator.start(download.provisioner(), notifications);
    download.end(SteeredDownload::End::fail);
    ASSERT_TRUE(waitFor([&] { return coordinator.state().kind == ProvisioningState::Kind::failed; }));
    EXPECT_EQ(coordinator.state().message, "the mirror answered 503");
    coordinator.reportProgress(0.7);  // a report that arrives after the end
    EXPECT_EQ(coordinator.state().kind, ProvisioningState::Kind::failed);
    EXPECT_FALSE(coordinator.statusLine().has_value());
    ASSERT_EQ(notifications->failed.size(), 1u);
    EXPECT_EQ(notifications->failed[0], std::make_pair(std::string("Qwen3-ASR 1.7B"), std::string("the mirror answered 503")));
    EXPECT_EQ(lines("ProvisioningCoordinator: model download failed"), 1u);
}

// The program has no notification store yet: a download still ends, logged.
TEST_F(ProvisioningCoordinatorTest, WithoutANotificationStoreADownloadStillEnds) {
    for (SteeredDownload::End end : {SteeredDownload::End::succeed, SteeredDownload::End::fail}) {
        ProvisioningCoordinator alone;
        alone.start(download.provisioner(), nullptr);
        download.end(end);
        ASSERT_TRUE(waitFor([&] { return !alone.isDownloading(); }));
        EXPECT_EQ(alone.state().kind, end == SteeredDownload::End::succeed ? ProvisioningState::Kind::ready
                                                                           : ProvisioningState::Kind::failed);
    }
}

TEST_F(ProvisioningCoordinatorTest, ACancelledDownloadIsIdleSilentAndCanStartAgain) {
    coordinator.start(download.provisioner(), notifications);
    download.end(SteeredDownload::End::cancel);
    ASSERT_TRUE(waitFor([&] { return coordinator.state() == ProvisioningState::idle(); }));
    EXPECT_FALSE(coordinator.statusLine().has_value());
    EXPECT_TRUE(notifications->ready.empty());
    EXPECT_TRUE(notifications->failed.empty());

    coordinator.start(download.provisioner(), notifications);
    EXPECT_TRUE(coordinator.isDownloading());
    download.end(SteeredDownload::End::succeed);
    ASSERT_TRUE(waitFor([&] { return coordinator.state() == ProvisioningState::ready(); }));
    EXPECT_EQ(download.calls(), 2);
}

TEST_F(ProvisioningCoordinatorTest, AResultForAGoneCoordinatorIsDropped) {
    auto shortLived = std::make_unique<ProvisioningCoordinator>();
    shortLived->start(download.provisioner(), notifications);
    shortLived.reset();
    download.end(SteeredDownload::End::succeed);
    ASSERT_TRUE(waitFor([&] { return lines("Model ready") > 0; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(notifications->ready.empty());
    EXPECT_EQ(lines("ProvisioningCoordinator: model ready"), 0u);
}

}  // namespace
}  // namespace quillary::ui
