#include "Platform/Files/UserTrash.hpp"

#include <gtest/gtest.h>

#include "Platform/Files/FileError.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace platform::files {
namespace {

namespace fs = std::filesystem;

TEST(UserTrash, MovesTheFileInAndWritesItsTrashInfo) {
    testsupport::TempDir home;
    testsupport::writeFile(home / "in box" / "talk.mp3", "audio");
    UserTrash trash(home / "Trash");
    // 2024-05-02 09:00:12 UTC; the test home's zone decides the local time.
    const auto deletedAt = std::chrono::system_clock::from_time_t(1714640412);

    const fs::path landed = trash.moveToTrash(home / "in box" / "talk.mp3", deletedAt);

    EXPECT_EQ(landed, home / "Trash" / "files" / "talk.mp3");
    EXPECT_EQ(testsupport::readFile(landed), "audio");
    EXPECT_FALSE(fs::exists(home / "in box" / "talk.mp3"));
    const std::string info = testsupport::readFile(home / "Trash" / "info" / "talk.mp3.trashinfo");
    EXPECT_EQ(info.rfind("[Trash Info]\nPath=" + UserTrash::escapedPath(home / "in box" / "talk.mp3") + "\n", 0), 0u);
    EXPECT_NE(info.find("\nDeletionDate=2024-05-0"), std::string::npos);
    EXPECT_EQ(fs::status(home / "Trash" / "files").permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST(UserTrash, ATakenNameGetsTheNextNumber) {
    testsupport::TempDir home;
    UserTrash trash(home / "Trash");
    for (int copy = 0; copy < 3; ++copy) {
        testsupport::writeFile(home / "talk.mp3", std::to_string(copy));
        trash.moveToTrash(home / "talk.mp3");
    }
    EXPECT_EQ(testsupport::readFile(home / "Trash" / "files" / "talk.mp3"), "0");
    EXPECT_EQ(testsupport::readFile(home / "Trash" / "files" / "talk.2.mp3"), "1");
    EXPECT_EQ(testsupport::readFile(home / "Trash" / "files" / "talk.3.mp3"), "2");
    EXPECT_TRUE(fs::exists(home / "Trash" / "info" / "talk.3.mp3.trashinfo"));
}

TEST(UserTrash, AMissingFileIsAnErrorAndLeavesNoInfo) {
    testsupport::TempDir home;
    UserTrash trash(home / "Trash");
    EXPECT_THROW(trash.moveToTrash(home / "gone.mp3"), FileError);
    EXPECT_FALSE(fs::exists(home / "Trash" / "info" / "gone.mp3.trashinfo"));
}

TEST(UserTrash, PathsAreEscapedByte_ByByte) {
    EXPECT_EQ(UserTrash::escapedPath("/a b/Grüße #1.mp3"), "/a%20b/Gr%C3%BC%C3%9Fe%20%231.mp3");
    EXPECT_EQ(UserTrash::escapedPath("/x/./y/../z-_.~"), "/x/z-_.~");
}

}  // namespace
}  // namespace platform::files
