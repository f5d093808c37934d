#include "Platform/UserDefaults/UserDefaults.hpp"

#include <gtest/gtest.h>

#include "Platform/Files/FileError.hpp"
#include "tests/TestSupport/TempDir.hpp"

using platform::userdefaults::UserDefaults;

namespace {

TEST(UserDefaultsTest, FlagsPersistAcrossObjectsOnOneFile) {
    testsupport::TempDir folder;
    UserDefaults writer(folder / "prefs" / "defaults.json");
    EXPECT_FALSE(writer.boolValue("a"));
    writer.setBool("a", true);
    writer.setBool("b", false);
    UserDefaults reader(folder / "prefs" / "defaults.json");
    EXPECT_EQ(reader.boolValue("a"), true);
    EXPECT_EQ(reader.boolValue("b"), false);
    reader.remove("a");
    reader.remove("missing");
    EXPECT_FALSE(writer.boolValue("a"));
}

TEST(UserDefaultsTest, TextsAreReadOnlyUnderTheirOwnType) {
    testsupport::TempDir folder;
    UserDefaults defaults(folder / "defaults.json");
    defaults.setString("tab", "Queue");
    defaults.setBool("flag", true);
    defaults.setDouble("since", 12.5);
    EXPECT_EQ(UserDefaults(folder / "defaults.json").stringValue("tab"), "Queue");
    EXPECT_FALSE(defaults.stringValue("flag"));
    EXPECT_FALSE(defaults.stringValue("since"));
    EXPECT_FALSE(defaults.boolValue("tab"));
}

TEST(UserDefaultsTest, UnreadableFileReadsEmptyAndIsNeverOverwritten) {
    testsupport::TempDir folder;
    testsupport::writeFile(folder / "defaults.json", "{not json");
    UserDefaults defaults(folder / "defaults.json");
    EXPECT_FALSE(defaults.boolValue("a"));
    EXPECT_THROW(defaults.setBool("a", true), platform::files::FileError);
    EXPECT_EQ(testsupport::readFile(folder / "defaults.json"), "{not json");
}

}  // namespace
