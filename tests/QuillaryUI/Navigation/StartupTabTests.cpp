#include <gtest/gtest.h>

#include "QuillaryCore/Diagnostics/LogStore.hpp"
#include "QuillaryUI/Navigation/StartupSequence.hpp"
#include "tests/QuillaryUI/UITestSupport.hpp"

namespace quillary::ui {
namespace {

TEST(StartupTabTest, RememberedOrConfiguredIdsOpenTheirTabAndAnythingElseOpensShows) {
    struct Case {
        bool openOnLastUsed;
        std::optional<std::string> lastUsed;
        std::string startupTab;
        SidebarItem expected;
        std::vector<std::string> logged;
    };
    const std::vector<Case> cases{
        {true, "Queue", "Settings", SidebarItem::queue, {}},
        {true, std::nullopt, "Settings", SidebarItem::shows, {}},
        {true, "", "Settings", SidebarItem::shows, {}},
        {false, "Queue", "Keyword Watchlist", SidebarItem::watchlist, {}},
        {false, "Queue", "", SidebarItem::shows, {}},
        {false, std::nullopt, "Notifications", SidebarItem::notifications, {}},
        {false, std::nullopt, "Watchlist", SidebarItem::watchlist,
         {"Startup tab migrated from=Watchlist to=Keyword Watchlist"}},
        {true, "Local Ingest", "", SidebarItem::add, {"Startup tab migrated from=Local Ingest to=Add"}},
        {false, std::nullopt, "Status", SidebarItem::shows, {"Startup tab unknown — falling back raw=Status fallback=Shows"}},
        {true, "library", "", SidebarItem::shows, {"Startup tab unknown — falling back raw=library fallback=Shows"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lastUsed.value_or("(none)") + " / " + c.startupTab);
        LogStore::shared().clear();
        EXPECT_EQ(StartupSequence::resolveStartupTab(c.openOnLastUsed, c.lastUsed, c.startupTab), c.expected);
        EXPECT_EQ(testing::loggedLines("Navigation"), c.logged);
    }
}

}  // namespace
}  // namespace quillary::ui
