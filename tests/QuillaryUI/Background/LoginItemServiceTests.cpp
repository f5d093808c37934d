#include "QuillaryUI/Background/LoginItemService.hpp"

#include <filesystem>

#include <gtest/gtest.h>

#include "Platform/XDG/XDGPaths.hpp"
#include "tests/QuillaryUI/UITestSupport.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace quillary::ui {
namespace {
namespace fs = std::filesystem;

class LoginItemServiceTest : public ::testing::Test {
protected:
    LoginItemServiceTest() {
        testsupport::writeFile(executable, "#!/bin/sh\n");
        fs::permissions(executable, fs::perms::owner_all);
    }
    testsupport::TempDir dir;
    fs::path executable = dir / "bin dir" / "quillary$1";
    platform::loginitem::AutostartEntry entry = platform::loginitem::AutostartEntry::forApplication("quillary-test");
};

TEST_F(LoginItemServiceTest, RegisterWritesTheAutostartEntryAndUnregisterRemovesIt) {
    SMAppServiceLoginItem item("quillary-test", executable, entry);
    EXPECT_EQ(entry.file(), platform::xdg::configHome() / "autostart" / "quillary-test.desktop");
    EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);
    item.registerItem();
    item.registerItem();  // replaces, never adds a second entry
    EXPECT_EQ(item.status(), LoginItemStatus::enabled);
    const std::string text = testsupport::readFile(entry.file());
    EXPECT_NE(text.find("[Desktop Entry]\nType=Application\nName=Quillary\n"), std::string::npos);
    EXPECT_NE(text.find("Exec=\"" + (dir / "bin dir").string() + "/quillary\\\\$1\"\n"), std::string::npos);
    EXPECT_EQ(fs::directory_iterator(entry.file().parent_path()) == fs::directory_iterator(), false);
    item.unregisterItem();
    EXPECT_FALSE(fs::exists(entry.file()));
    EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);
    item.unregisterItem();  // nothing left to remove is no failure
}

TEST_F(LoginItemServiceTest, DisabledEntryIsNotRegistered) {
    testsupport::writeFile(entry.file(), "[Desktop Entry]\nHidden=true\n");
    EXPECT_EQ(SMAppServiceLoginItem("quillary-test", executable, entry).status(), LoginItemStatus::notRegistered);
    fs::remove(entry.file());
}

TEST_F(LoginItemServiceTest, IneligibleProcessIsRefusedInTheLogAndReportsNotFound) {
    struct Case {
        std::optional<std::string> id;
        fs::path executable;
    };
    for (const Case& test : {Case{std::nullopt, executable}, Case{"", executable}, Case{"quillary-test", "quillary"},
                             Case{"quillary-test", dir / "missing"}}) {
        SMAppServiceLoginItem item(test.id, test.executable, entry);
        EXPECT_FALSE(item.isEligible());
        EXPECT_EQ(item.status(), LoginItemStatus::notFound);
        item.registerItem();
        EXPECT_FALSE(fs::exists(entry.file()));
    }
    bool refused = false;
    for (const std::string& line : testing::loggedLines("Automation")) {
        refused = refused || line.starts_with("Login item registration REFUSED");
    }
    EXPECT_TRUE(refused);
}

TEST(MockLoginItemServiceTest, CountsAndReports) {
    MockLoginItemService mock;
    EXPECT_EQ(mock.status(), LoginItemStatus::notRegistered);
    mock.registerItem();
    EXPECT_EQ(mock.status(), LoginItemStatus::enabled);
    EXPECT_EQ(mock.registerCount, 1);
    mock.unregisterItem();
    EXPECT_EQ(mock.status(), LoginItemStatus::notRegistered);
    EXPECT_EQ(mock.unregisterCount, 1);
}

}  // namespace
}  // namespace quillary::ui
