#include <QCoreApplication>
#include <gtest/gtest.h>

#include "Platform/UserDefaults/UserDefaults.hpp"
#include "QuillaryUI/Navigation/AddTabWiring.hpp"
#include "QuillaryUI/Navigation/StatusHubRoutes.hpp"
#include "QuillaryUI/Notifications/AppNotificationCenter.hpp"
#include "QuillaryUI/Notifications/AppNotificationPayload.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace quillary::ui {
namespace {

using Lines = std::vector<std::string>;

// The notifications of one pass and of the next turn, "name key=value".
struct Posted {
    AppNotificationCenter center;
    Lines now;
    Lines later;
    bool afterTurn = false;
    std::vector<QVariantMap> infos;
    Posted() {
        QObject::connect(&center, &AppNotificationCenter::posted, &center,
                         [this](const QString& name, const QVariantMap& info, const QVariant&) {
                             std::string line = name.toStdString();
                             for (auto it = info.begin(); it != info.end(); ++it) {
                                 if (auto text = AppNotificationPayload::text(info, it.key().toUtf8().constData())) {
                                     line += " " + it.key().toStdString() + "=" + *text;
                                 }
                             }
                             (afterTurn ? later : now).push_back(line);
                             infos.push_back(info);
                         });
    }
    void nextTurn() {
        afterTurn = true;
        QCoreApplication::processEvents();
    }
};

TEST(StatusHubRoutesTest, ToolsAndStorageLeadToTheWizardOrTheirSettingsCard) {
    struct Case {
        const char* label;
        std::function<void(AppNotificationCenter&)> route;
        Lines now;
        Lines later;
    };
    auto tools = [](bool missing) {
        return [missing](AppNotificationCenter& center) {
            StatusHubRoutes::openTools(center, [missing](std::function<void(bool)> answer) { answer(missing); });
        };
    };
    const std::vector<Case> cases{
        {"tools present", tools(false), {"quillary.navigateToTab tab=Settings"},
         {"quillary.openSettingsSection anchor=settings.developer intent=connect"}},
        {"a tool missing", tools(true), {"quillary.showWizard"}, {}},
        {"storage", [](AppNotificationCenter& center) { StatusHubRoutes::openStorage(center); },
         {"quillary.navigateToTab tab=Settings"}, {"quillary.openSettingsSection anchor=settings.privacy intent=privacy"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Posted posted;
        c.route(posted.center);
        posted.nextTurn();
        EXPECT_EQ(posted.now, c.now);
        EXPECT_EQ(posted.later, c.later);
    }
}

TEST(StatusHubRoutesTest, AFreshDataFolderLacksTheRequiredTools) {
    EXPECT_TRUE(StatusHubRoutes::requiredToolMissing());
}

TEST(StatusHubRoutesTest, OrphanedSlugsHaveNoRepeats) {
    EXPECT_EQ(StatusHubRoutes::orphanedSlugs({{"a", 2, 1}, {"b", 1, 0}, {"a", 2, 1}}), (std::set<std::string>{"a", "b"}));
    EXPECT_TRUE(StatusHubRoutes::orphanedSlugs({}).empty());
}

TEST(AddTabWiringTest, TheReconnectContextSearchesForTheShowByPlatform) {
    using Target = ShellState::ReconnectTarget;
    struct Case {
        Target target;
        std::string query;
    };
    const std::vector<Case> cases{
        {{"three-word-show", SourcePlatform::podcast, "ignored"}, "three word show"},
        {{"plain", SourcePlatform::youtube, "ignored"}, "plain"},
        {{"two--dashes", SourcePlatform::other, ""}, "two  dashes"},
        {{"some-handle", SourcePlatform::instagram, "@Some.Handle"}, "@Some.Handle"},
        {{"some-handle", SourcePlatform::instagram, ""}, ""},
    };
    for (const Case& c : cases) {
        const std::optional<AddReconnectContext> context = AddTabWiring::reconnectContext(c.target);
        ASSERT_TRUE(context);
        EXPECT_EQ(*context, (AddReconnectContext{c.target.slug, c.target.platform, c.query}));
    }
    EXPECT_FALSE(AddTabWiring::reconnectContext(std::nullopt));
}

TEST(AddTabWiringTest, ARouteTravelsAsItselfAndCancelClearsTheReconnect) {
    Posted posted;
    const AddRoute route{AddRoute::Kind::oneOff, "https://example.com/a.mp3"};
    AddTabWiring::handOff(posted.center, route);
    AddTabWiring::handOff(posted.center, AddRoute{AddRoute::Kind::podcast, std::nullopt});
    ASSERT_EQ(posted.infos.size(), 2u);
    EXPECT_EQ(AppNotificationPayload::value<AddRoute>(posted.infos[0], "route"), route);
    EXPECT_EQ(AppNotificationPayload::value<AddRoute>(posted.infos[1], "route"),
              (AddRoute{AddRoute::Kind::podcast, std::nullopt}));
    EXPECT_EQ(posted.now, (Lines{"quillary.addRoute", "quillary.addRoute"}));

    testsupport::TempDir folder;
    platform::userdefaults::UserDefaults defaults(folder / "defaults.json");
    ShellState state(defaults, [] { return std::string("now"); });
    state.reconnectTarget = ShellState::ReconnectTarget{"s", SourcePlatform::podcast, "s"};
    AddTabWiring::cancelReconnect(state);
    EXPECT_FALSE(state.reconnectTarget);
}

}  // namespace
}  // namespace quillary::ui
