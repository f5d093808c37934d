#include "QuillaryUI/Navigation/DeepLinkInbox.hpp"

#include <gtest/gtest.h>

#include "QuillaryCore/Diagnostics/LogStore.hpp"
#include "QuillaryUI/Navigation/ShellQueue.hpp"
#include "QuillaryUI/Notifications/AppNotificationCenter.hpp"
#include "tests/QuillaryUI/UITestSupport.hpp"

using quillary::ui::DeepLinkInbox;

namespace {

using Delivered = std::vector<std::pair<std::string, std::string>>;

DeepLinkInbox::Sink recordingSink(Delivered& delivered) {
    return [&delivered](const std::string& name, const std::optional<std::string>& object) {
        delivered.emplace_back(name, object.value_or("(none)"));
    };
}

TEST(DeepLinkInboxTest, BuffersUntilReadyThenDeliversInOrderAndAtOnce) {
    Delivered delivered;
    DeepLinkInbox inbox(recordingSink(delivered));
    inbox.deliver("quillary.youTubeIntake", "a");
    inbox.deliver("quillary.youTubeIntake", "b");
    EXPECT_TRUE(delivered.empty());
    EXPECT_EQ(inbox.pendingCount(), 2u);
    inbox.markReady();
    inbox.markReady();
    inbox.deliver("quillary.youTubeIntake", "c");
    EXPECT_EQ(delivered, (Delivered{{"quillary.youTubeIntake", "a"}, {"quillary.youTubeIntake", "b"},
                                    {"quillary.youTubeIntake", "c"}}));
}

TEST(DeepLinkInboxTest, LogsEachBufferedLinkAndOneDrainOnly) {
    Delivered delivered;
    DeepLinkInbox inbox(recordingSink(delivered));
    quillary::LogStore::shared().clear();
    for (const char* link : {"a", "b", "c"}) inbox.deliver("quillary.youTubeIntake", std::string(link));
    inbox.markReady();
    inbox.markReady();
    inbox.deliver("quillary.youTubeIntake", std::nullopt);
    EXPECT_EQ(quillary::ui::testing::loggedLines("Lifecycle"),
              (std::vector<std::string>{
                  "DeepLinkInbox: buffering deep-link until the UI is ready notification=quillary.youTubeIntake buffered=1",
                  "DeepLinkInbox: buffering deep-link until the UI is ready notification=quillary.youTubeIntake buffered=2",
                  "DeepLinkInbox: buffering deep-link until the UI is ready notification=quillary.youTubeIntake buffered=3",
                  "DeepLinkInbox: UI ready — draining buffered deep-links count=3"}));
    EXPECT_EQ(delivered, (Delivered{{"quillary.youTubeIntake", "a"}, {"quillary.youTubeIntake", "b"},
                                    {"quillary.youTubeIntake", "c"}, {"quillary.youTubeIntake", "(none)"}}));
}

TEST(DeepLinkInboxTest, ReadyWithNothingBufferedLogsNothing) {
    Delivered delivered;
    DeepLinkInbox inbox(recordingSink(delivered));
    quillary::LogStore::shared().clear();
    inbox.markReady();
    EXPECT_TRUE(quillary::ui::testing::loggedLines("Lifecycle").empty());
}

TEST(DeepLinkInboxTest, TheDefaultSinkPostsTheLinkAsTheObject) {
    std::vector<std::pair<QVariantMap, QVariant>> posted;
    auto connection = QObject::connect(&quillary::ui::AppNotificationCenter::shared(),
                                       &quillary::ui::AppNotificationCenter::posted,
                                       [&](const QString& name, const QVariantMap& info, const QVariant& object) {
                                           if (name == "quillary.youTubeIntake") posted.emplace_back(info, object);
                                       });
    DeepLinkInbox::defaultSink()("quillary.youTubeIntake", std::string("https://youtu.be/x"));
    DeepLinkInbox::defaultSink()("quillary.youTubeIntake", std::nullopt);
    QObject::disconnect(connection);
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_TRUE(posted[0].first.isEmpty());
    EXPECT_EQ(posted[0].second.toString(), "https://youtu.be/x");
    EXPECT_FALSE(posted[1].second.isValid());
}

// Records the queue calls a command makes.
class RecordingQueue : public quillary::ui::ShellQueue {
public:
    quillary::QueueRunState state = quillary::QueueRunState::stopped;
    std::optional<std::string> inProgress;
    std::vector<std::string> calls;
    quillary::QueueRunState runState() const override { return state; }
    void pause() override { calls.push_back("pause"); }
    void stop() override { calls.push_back("stop"); }
    void start(const std::optional<std::vector<std::string>>& slugs) override {
        calls.push_back(slugs ? "start some" : "start all");
    }
    void resume() override { calls.push_back("resume"); }
    void stopQueueAfter(const std::string& guid) override { calls.push_back("after " + guid); }
    std::optional<std::string> firstInProgressGuid() const override { return inProgress; }
    int doneThisRun() const override { return 0; }
    int remainingCount() const override { return 0; }
};

TEST(QueueCommandTest, EachActionReachesTheQueueAndUnknownOnesDoNothing) {
    using quillary::QueueRunState;
    struct Case {
        std::optional<std::string> action;
        QueueRunState state;
        std::optional<std::string> inProgress;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases{
        {"start", QueueRunState::stopped, {}, {"start all"}},
        {"start", QueueRunState::running, {}, {}},
        {"start", QueueRunState::paused, {}, {}},
        {"pause", QueueRunState::running, {}, {"pause"}},
        {"resume", QueueRunState::paused, {}, {"resume"}},
        {"stop", QueueRunState::running, {}, {"stop"}},
        {"stopAfterCurrent", QueueRunState::running, "g1", {"after g1"}},
        {"stopAfterCurrent", QueueRunState::running, {}, {}},
        {"Start", QueueRunState::stopped, {}, {}},
        {std::nullopt, QueueRunState::stopped, {}, {}},
    };
    for (const Case& c : cases) {
        RecordingQueue queue;
        queue.state = c.state;
        queue.inProgress = c.inProgress;
        quillary::ui::performQueueCommand(queue, c.action);
        EXPECT_EQ(queue.calls, c.expected) << c.action.value_or("(none)");
    }
}

}  // namespace
