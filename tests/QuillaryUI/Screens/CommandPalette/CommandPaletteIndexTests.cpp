#include <set>

#include <gtest/gtest.h>

#include "QuillaryUI/Screens/CommandPalette/CommandPaletteSettingsIndex.hpp"

using namespace quillary::ui;

TEST(CommandPaletteSettingsIndexTest, ListsTheTwentyTwoSectionsInOrderWithUniqueTitles) {
    const std::vector<std::string> titles{
        "Podcasts",      "YouTube",           "Instagram",  "Schedule",        "Transcription",
        "Output & Library", "Integrations",   "Automation", "Automation status", "Folder Watch",
        "Mode & performance", "Battery",      "Background", "Notifications",   "Command-line tool",
        "Your data",     "Export / Import",   "Maintenance", "Danger zone",    "General",
        "Language",      "Keyboard shortcuts"};
    const std::vector<CommandPaletteSettingsEntry> index = commandPaletteSettingsIndex();
    std::vector<std::string> got;
    for (const CommandPaletteSettingsEntry& entry : index) got.push_back(entry.title);
    EXPECT_EQ(got, titles);
    EXPECT_EQ(commandPaletteSettingsIndex(), index);
    EXPECT_EQ(std::set<std::string>(got.begin(), got.end()).size(), got.size());
}

TEST(CommandPaletteSettingsIndexTest, OnlyTheDeveloperAndPrivacySectionsHaveAnchors) {
    std::vector<std::tuple<std::string, SettingsIntent, std::string>> anchored;
    std::vector<std::string> sourceSections;
    for (const CommandPaletteSettingsEntry& entry : commandPaletteSettingsIndex()) {
        if (entry.anchor) anchored.emplace_back(entry.title, entry.intent, *entry.anchor);
        if (entry.keywords.find("sources") != std::string::npos) sourceSections.push_back(entry.title);
        EXPECT_EQ(entry.keywords.find("  "), std::string::npos) << entry.title;
    }
    const std::vector<std::tuple<std::string, SettingsIntent, std::string>> expected{
        {"Command-line tool", SettingsIntent::connect, "settings.developer"},
        {"Your data", SettingsIntent::privacy, "settings.privacy"}};
    EXPECT_EQ(anchored, expected);
    EXPECT_EQ(sourceSections, (std::vector<std::string>{"Podcasts", "YouTube", "Instagram"}));
}

TEST(SettingsIntentTest, RawValuesRoundTripAndOtherTextsNameNoCategory) {
    for (SettingsIntent intent : {SettingsIntent::app, SettingsIntent::getContentIn, SettingsIntent::transcribe,
                                  SettingsIntent::deliver, SettingsIntent::autopilot, SettingsIntent::connect,
                                  SettingsIntent::privacy}) {
        EXPECT_EQ(settingsIntentFromRawValue(rawValue(intent)), intent);
    }
    EXPECT_FALSE(settingsIntentFromRawValue("Privacy"));
    EXPECT_FALSE(settingsIntentFromRawValue(""));
    EXPECT_EQ(title(SettingsIntent::autopilot), "Run on autopilot");
}
