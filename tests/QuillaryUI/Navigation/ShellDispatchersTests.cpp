#include "QuillaryUI/Navigation/ShellDispatchers.hpp"

#include <thread>

#include <QCoreApplication>

#include <gtest/gtest.h>

#include "Platform/Concurrency/MainQueue.hpp"
#include "QuillaryUI/Navigation/AppShellReactionsWiring.hpp"
#include "QuillaryUI/Support/EventBusAccess.hpp"
#include "tests/QuillaryUI/LiveDataFixture.hpp"

namespace quillary::ui {
namespace {

class ShellDispatchersTest : public testing::LiveDataTest {
protected:
    ShellDispatchersTest() {
        platform::concurrency::MainQueue::bind([](platform::concurrency::MainQueue::Task task) {
            QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(task), Qt::QueuedConnection);
        });
    }
    ~ShellDispatchersTest() override { platform::concurrency::MainQueue::unbind(); }
};

TEST_F(ShellDispatchersTest, ATranscribedEpisodeIsPushedOffTheMainThreadAndItsOutcomeShownOnIt) {
    const std::thread::id mainThread = std::this_thread::get_id();
    std::vector<std::string> pushed;
    bool pushedOnMainThread = true;
    ShellDispatchers dispatchers(AppShellReactionsWiring::showNotionOutcome,
                                 [&](const std::string& guid, const Settings& settings) {
                                     pushed.push_back(guid + ":" + settings.notionDatabaseId);
                                     pushedOnMainThread = std::this_thread::get_id() == mainThread;
                                     return DeliveryOutcome{true, "Created Notion page p-1"};
                                 });
    Settings settings;
    settings.notionEnabled = true;
    settings.notionAutoPush = true;
    settings.notionDatabaseId = "db";
    dispatchers.settingsChanged(settings);
    dispatchers.startIntegrations();
    dispatchers.startIntegrations();
    dispatchers.startWebhooks();
    EXPECT_TRUE(dispatchers.integrationsStarted());
    EXPECT_TRUE(dispatchers.webhooksStarted());

    EventBusAccess::publishShared(Event("episode.transcribed", "rivers", "g-1", {}));
    ASSERT_TRUE(waitFor([&] { return !banners().empty(); }));
    EXPECT_EQ(pushed, std::vector<std::string>{"g-1:db"});
    EXPECT_FALSE(pushedOnMainThread);
    EXPECT_EQ(banners().front().value("title").toString(), "Sent to Notion");
    EXPECT_EQ(banners().front().value("detail").toString(), "Created Notion page p-1");
}

}  // namespace
}  // namespace quillary::ui
