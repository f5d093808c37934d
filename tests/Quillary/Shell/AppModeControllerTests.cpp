#include "QuillaryUI/Navigation/AppModeController.hpp"

#include <gtest/gtest.h>

#include "Platform/UserDefaults/UserDefaults.hpp"
#include "tests/TestSupport/TempDir.hpp"

using quillary::ui::AppMode;
using quillary::ui::AppModeController;
using platform::userdefaults::UserDefaults;

namespace {

struct Fixture {
    testsupport::TempDir folder;
    UserDefaults defaults{folder / "defaults.json"};
    AppModeController make() { return AppModeController(defaults, [] { return 1700000000.5; }); }
};

TEST(AppModeControllerTest, StartsInBackgroundWithRevertOnAndWritesNothing) {
    Fixture f;
    AppModeController controller(f.defaults, [] { return 0.0; });
    EXPECT_EQ(controller.mode(), AppMode::background);
    EXPECT_TRUE(controller.powerRevertAfterQueue());
    EXPECT_FALSE(std::filesystem::exists(f.folder / "defaults.json"));
}

TEST(AppModeControllerTest, OnlyTheExactWordPowerStartsInPowerMode) {
    for (const auto& [stored, expected] : std::vector<std::pair<std::string, AppMode>>{
             {"power", AppMode::power}, {"Power", AppMode::background}, {"turbo", AppMode::background}}) {
        Fixture f;
        f.defaults.setString("appMode", stored);
        EXPECT_EQ(AppModeController(f.defaults, [] { return 0.0; }).mode(), expected) << stored;
    }
}

TEST(AppModeControllerTest, TogglingStoresTheModeAndTheSessionStart) {
    Fixture f;
    AppModeController controller(f.defaults, [] { return 1700000000.5; });
    controller.toggle();
    EXPECT_EQ(f.defaults.stringValue("appMode"), "power");
    EXPECT_TRUE(std::filesystem::exists(f.folder / "defaults.json"));
    EXPECT_NE(testsupport::readFile(f.folder / "defaults.json").find("\"powerSessionStart\": 1700000000.5"),
              std::string::npos);
    controller.toggle();
    EXPECT_EQ(f.defaults.stringValue("appMode"), "background");
    EXPECT_EQ(testsupport::readFile(f.folder / "defaults.json").find("powerSessionStart"), std::string::npos);
}

TEST(AppModeControllerTest, BatterySaverRestoresWhatWasActiveBeforeIt) {
    Fixture f;
    AppModeController controller(f.defaults, [] { return 0.0; });
    controller.enterBatterySaver();
    controller.exitBatterySaver();
    EXPECT_EQ(controller.mode(), AppMode::background);
    controller.setMode(AppMode::power);
    controller.enterBatterySaver();
    EXPECT_EQ(controller.mode(), AppMode::background);
    controller.toggle();
    controller.toggle();
    controller.exitBatterySaver();
    EXPECT_EQ(controller.mode(), AppMode::power);
}

TEST(AppModeControllerTest, QueueFinishingEndsPowerModeOnlyWhenAsked) {
    Fixture f;
    AppModeController controller(f.defaults, [] { return 0.0; });
    controller.setMode(AppMode::power);
    controller.setPowerRevertAfterQueue(false);
    controller.notifyQueueFinished();
    EXPECT_EQ(controller.mode(), AppMode::power);
    controller.setPowerRevertAfterQueue(true);
    controller.notifyQueueFinished();
    EXPECT_EQ(controller.mode(), AppMode::background);
}

}  // namespace
