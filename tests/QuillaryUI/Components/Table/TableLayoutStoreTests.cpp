#include "QuillaryUI/Components/Table/TableLayoutStore.hpp"

#include <gtest/gtest.h>

#include "QuillaryCore/State/SettingsStore.hpp"
#include "tests/QuillaryUI/UITestSupport.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace quillary::ui {
namespace {

TableLayout layoutOf(std::string column, double width, std::optional<SortState> sort = std::nullopt,
                     std::optional<std::string> customization = std::nullopt) {
    return TableLayout{{ColumnState{std::move(column), true, width, 0}}, sort, customization};
}

class TableLayoutStoreTest : public ::testing::Test {
protected:
    testsupport::TempDir folder;
    std::filesystem::path settings = folder / "settings.yaml";
};

TEST_F(TableLayoutStoreTest, ATableNeverSavedLoadsEmpty) {
    EXPECT_EQ(TableLayoutStore::load("queue", settings), TableLayout{});
    EXPECT_FALSE(std::filesystem::exists(settings));
}

// Other parts hold their own settings records; the save changes only the
// table's entry of what the file holds now, so their saved settings survive.
TEST_F(TableLayoutStoreTest, SavingOneTableKeepsEveryOtherSettingAndTable) {
    Settings other;
    other.appLanguage = "de";
    other.runInBackground = !other.runInBackground;
    other.tableLayouts["show-detail-episodes"] = layoutOf("title", 240, SortState{"date", false}, "{\"v\":1}");
    SettingsStore::save(other, settings);

    TableLayoutStore::save("queue", layoutOf("status", 90), settings);
    TableLayoutStore::save("queue", layoutOf("added", 120), settings);

    const Settings after = SettingsStore::load(settings, false);
    EXPECT_EQ(after.appLanguage, "de");
    EXPECT_EQ(after.runInBackground, other.runInBackground);
    EXPECT_EQ(after.tableLayouts.at("show-detail-episodes"), other.tableLayouts.at("show-detail-episodes"));
    EXPECT_EQ(TableLayoutStore::load("queue", settings), layoutOf("added", 120));
}

TEST_F(TableLayoutStoreTest, ALayoutWithoutSortOrCustomisationComesBackWithout) {
    TableLayoutStore::save("queue", layoutOf("status", 90), settings);
    const TableLayout loaded = TableLayoutStore::load("queue", settings);
    EXPECT_FALSE(loaded.sort);
    EXPECT_FALSE(loaded.customization);
}

TEST_F(TableLayoutStoreTest, AnUndecodableFileLoadsEmptyAndIsNeverOverwritten) {
    const std::string damaged = "table_layouts: [unclosed\n  : : :\n";
    testsupport::writeFile(settings, damaged);
    LogStore::shared().clear();
    EXPECT_EQ(TableLayoutStore::load("queue", settings), TableLayout{});
    TableLayoutStore::save("queue", layoutOf("status", 90), settings);
    EXPECT_EQ(testsupport::readFile(settings), damaged);
    EXPECT_EQ(testing::loggedLines("Tables"),
              (std::vector<std::string>{"TableLayoutStore: settings not loadable — layout not saved table=queue"}));
}

}  // namespace
}  // namespace quillary::ui
