#include "QuillaryUI/Navigation/MenuCommand.hpp"

#include <gtest/gtest.h>

#include "QuillaryUI/Navigation/MenuState.hpp"
#include "QuillaryUI/Notifications/AppNotificationCenter.hpp"

namespace quillary::ui {
namespace {

TEST(MenuCommandTest, EveryActionTravelsAsItsRawValue) {
    std::vector<std::pair<QString, QVariantMap>> posted;
    auto connection = QObject::connect(&AppNotificationCenter::shared(), &AppNotificationCenter::posted,
                                       [&](const QString& name, const QVariantMap& info) { posted.emplace_back(name, info); });
    for (QueueMenuAction action : allQueueMenuActions) postQueueCommand(action);
    QObject::disconnect(connection);
    ASSERT_EQ(posted.size(), 5u);
    const char* raws[] = {"start", "pause", "resume", "stop", "stopAfterCurrent"};
    for (std::size_t i = 0; i < posted.size(); ++i) {
        EXPECT_EQ(posted[i].first, "quillary.queueCommand");
        EXPECT_EQ(posted[i].second.size(), 1);
        EXPECT_EQ(posted[i].second["action"].toString(), raws[i]);
        EXPECT_EQ(queueCommandAction(posted[i].second), allQueueMenuActions[i]);
    }
}

TEST(MenuCommandTest, UnknownOrMalformedCommandsAreIgnored) {
    for (const QVariantMap& info : {QVariantMap{}, QVariantMap{{"action", "Start"}}, QVariantMap{{"action", 3}},
                                    QVariantMap{{"action", "stopaftercurrent"}}, QVariantMap{{"verb", "start"}}}) {
        EXPECT_EQ(queueCommandAction(info), std::nullopt);
    }
}

TEST(MenuStateTest, EqualWhenAllFourFieldsAre) {
    const MenuState state{QueueRunState::running, "Queue", true, false};
    EXPECT_EQ(state, (MenuState{QueueRunState::running, "Queue", true, false}));
    EXPECT_NE(state, (MenuState{QueueRunState::paused, "Queue", true, false}));
    EXPECT_NE(state, (MenuState{QueueRunState::running, std::nullopt, true, false}));
    EXPECT_EQ(MenuState{}.activeTab, std::nullopt);
}

}  // namespace
}  // namespace quillary::ui
