#include "Quillary/App/DesktopNotifications.hpp"

#include <gtest/gtest.h>

#include "tests/QuillaryUI/UITestSupport.hpp"

namespace {

// The test home has no desktop notification service: posting must only
// log, never fail or wait.
TEST(DesktopNotificationsTest, MissingServiceIsLoggedNotFatal) {
    const std::size_t before = quillary::ui::testing::loggedLines("SystemNotif").size();
    quillary::app::DesktopNotifications::post("Title", "Body");
    const auto lines = quillary::ui::testing::loggedLines("SystemNotif");
    ASSERT_EQ(lines.size(), before + 1);
    EXPECT_EQ(lines.back().rfind("SystemNotificationForwarder: ", 0), 0u);
}

}  // namespace
