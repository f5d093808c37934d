#include <gtest/gtest.h>

#include "Platform/Files/FileError.hpp"
#include "QuillaryCore/State/ImportExportService.hpp"
#include "QuillaryCore/State/SettingsStore.hpp"
#include "QuillaryCore/State/Watchlist.hpp"
#include "tests/QuillaryCore/State/ImportExportFixtures.hpp"
#include "tests/TestSupport/LogLines.hpp"
#include "tests/TestSupport/TempDir.hpp"

using namespace quillary;
using importexportfixtures::everyFieldOffDefault;
using importexportfixtures::show;
using testsupport::LogLines;
using testsupport::readFile;
using testsupport::TempDir;

namespace {

std::vector<std::string> slugsOf(const Watchlist& watchlist) {
    std::vector<std::string> slugs;
    for (const Show& show : watchlist.shows) slugs.push_back(show.slug);
    return slugs;
}

std::vector<std::string> filesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> backupsIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const std::string& name : filesIn(folder)) {
        if (name.ends_with(".bak")) names.push_back(name);
    }
    return names;
}

WatchTerm term(const std::string& text, bool enabled) {
    return WatchTerm{"id-" + text, text, false, enabled, false, "2024-05-01T12:34:56Z"};
}

WebhookEntry webhook(const std::string& id, const std::string& target, const std::string& secret = "") {
    return WebhookEntry{{"episode.transcribed"}, "http", target, true, id, secret, "raw"};
}

}  // namespace

TEST(ImportPreview, EqualSettingsOrOnlyUncomparedFieldsGiveNoRow) {
    EXPECT_TRUE(ImportExportService::diffSettings(everyFieldOffDefault(), everyFieldOffDefault()).empty());
    Settings imported;
    imported.appLanguage = "de";
    imported.youtubeCopyFormat = "md";
    EXPECT_TRUE(ImportExportService::diffSettings(imported, Settings{}).empty());
}

TEST(ImportPreview, EachChangedFieldGivesItsRowInTheFixedOrder) {
    Settings current;
    current.keywordWatch = {term("climate", true), term("東京", true)};
    current.webhooks = {webhook("a", "https://a.example/hook", "kept-in-the-keyring")};

    Settings imported = current;
    imported.dailySummary = false;
    EXPECT_EQ(ImportExportService::diffSettings(imported, current),
              (std::vector<SettingsFieldDiff>{{"dailySummary", "Daily summary", "true", "false"}}));

    imported = current;
    imported.keywordWatch[1].enabled = false;
    imported.webhooks[0].secret.clear();  // a difference in secrets alone is none
    EXPECT_EQ(ImportExportService::diffSettings(imported, current),
              (std::vector<SettingsFieldDiff>{{"keywordWatch", "Keyword watch", "climate, 東京", "climate, 東京"}}));

    imported = current;
    imported.outputRoot = "/srv/transcripts";
    imported.knowledgeHubRoot = "~/hub";
    imported.mp3RetentionDays = 30;
    imported.webhooks.push_back(webhook("b", "https://b.example/hook"));
    imported.notionDatabaseId = "0123abcd";
    imported.diskWarnModalGb = 1;
    EXPECT_EQ(ImportExportService::diffSettings(imported, current),
              (std::vector<SettingsFieldDiff>{
                  {"outputRoot", "Output folder", "~/Documents/transcripts - quillary", "/srv/transcripts"},
                  {"knowledgeHubRoot", "Knowledge hub root", "", "~/hub"},
                  {"mp3RetentionDays", "MP3 retention days", "7", "30"},
                  {"webhooks", "Webhooks", "https://a.example/hook", "https://a.example/hook, https://b.example/hook"},
                  {"notionDatabaseId", "Notion database id", "", "0123abcd"},
                  {"diskWarnModalGb", "Low-disk modal threshold (GB)", "2", "1"},
              }));
}

TEST(ImportPreview, EveryComparedFieldHasItsRow) {
    const auto rows = ImportExportService::diffSettings(everyFieldOffDefault(), Settings{});
    EXPECT_EQ(rows.size(), 55u);  // webhooks, the Notion database id and the hub root among them
    EXPECT_EQ(rows.front().id, "outputRoot");
    EXPECT_EQ(rows.back(), (SettingsFieldDiff{"diskWarnModalGb", "Low-disk modal threshold (GB)", "2", "5"}));
}

TEST(ImportPreview, ShowsAreAddedChangedUnchangedThenRemoved) {
    const Watchlist current{{show("b", "B"), show("c", "C")}};
    const Watchlist imported{{show("a", "A"), show("b", "B, renamed")}};
    EXPECT_EQ(ImportExportService::diffSubscriptions(imported, current),
              (std::vector<ShowDiff>{{"a", "A", ShowDiffStatus::added},
                                     {"b", "B, renamed", ShowDiffStatus::changed},
                                     {"c", "C", ShowDiffStatus::removed}}));
    EXPECT_EQ(ImportExportService::mergeSubscriptions(imported, current),
              (Watchlist{{show("b", "B, renamed"), show("c", "C"), show("a", "A")}}));

    const Watchlist same{{show("z", "Z"), show("y", "Y")}};
    EXPECT_EQ(ImportExportService::diffSubscriptions(same, same),
              (std::vector<ShowDiff>{{"z", "Z", ShowDiffStatus::unchanged}, {"y", "Y", ShowDiffStatus::unchanged}}));
    EXPECT_EQ(ImportExportService::diffSubscriptions(Watchlist{}, Watchlist{}), std::vector<ShowDiff>{});
}

TEST(ImportPreview, ASlugListedTwiceCountsOnceWithItsLastShow) {
    const Watchlist current{{show("b", "B")}};
    const Watchlist imported{{show("b", "First B"), show("a", "A"), show("b", "B")}};
    EXPECT_EQ(ImportExportService::diffSubscriptions(imported, current),
              (std::vector<ShowDiff>{{"a", "A", ShowDiffStatus::added}, {"b", "B", ShowDiffStatus::unchanged}}));
    EXPECT_EQ(ImportExportService::mergeSubscriptions(imported, Watchlist{}),
              (Watchlist{{show("b", "B"), show("a", "A")}}));
}

class ImportApply : public testing::Test {
protected:
    void writeCurrent(const Watchlist& watchlist) { watchlist.saveAtomic(url, false); }

    TempDir data;
    std::filesystem::path url = data / "data/watchlist.yaml";
};

TEST_F(ImportApply, MergeAndOverwriteWriteTheFollowedShowsFile) {
    const Watchlist current{{show("b", "B"), show("c", "C")}};
    const Watchlist imported{{show("a", "A"), show("b", "B, renamed")}};
    writeCurrent(current);
    ImportExportService::applySubscriptions(imported, SubscriptionImportMode::merge, current, url);
    EXPECT_EQ(Watchlist::load(url), (Watchlist{{show("b", "B, renamed"), show("c", "C"), show("a", "A")}}));

    writeCurrent(current);
    ImportExportService::applySubscriptions(imported, SubscriptionImportMode::overwrite, current, url);
    EXPECT_EQ(Watchlist::load(url), imported);

    ImportExportService::applySubscriptions(Watchlist{}, SubscriptionImportMode::merge, Watchlist::load(url), url);
    EXPECT_EQ(Watchlist::load(url), imported);
    EXPECT_EQ(backupsIn(url.parent_path()), std::vector<std::string>{});
}

TEST_F(ImportApply, AnOverwriteThatEmptiesAFullFileKeepsTheFullerFileAside) {
    const Watchlist current{{show("a", "A"), show("b", "B"), show("c", "C"), show("d", "D"), show("e", "E")}};
    writeCurrent(current);
    const std::string fuller = readFile(url);
    LogLines log;
    ImportExportService::applySubscriptions(Watchlist{}, SubscriptionImportMode::overwrite, current, url);
    EXPECT_EQ(Watchlist::load(url), Watchlist{});

    const auto backups = backupsIn(url.parent_path());
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_TRUE(backups[0].starts_with("watchlist.pre-shrink-")) << backups[0];
    EXPECT_EQ(readFile(url.parent_path() / backups[0]), fuller);
    auto warnings = log.with("Watchlist", "Watchlist: destructive write allowed by caller — backed the fuller file up first");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(LogLines::value(warnings[0], "reason"), "drastic shrink 5\u21920 shows");
}

TEST_F(ImportApply, AMergeThatWouldBlankArtworkIsRefusedAndTheFileStays) {
    const Watchlist current{{show("a", "A", "https://img.example/a.jpg"), show("b", "B")}};
    writeCurrent(current);
    const std::string before = readFile(url);
    try {
        ImportExportService::applySubscriptions(Watchlist{{show("a", "A, no art")}}, SubscriptionImportMode::merge,
                                                current, url);
        FAIL() << "the merge was not refused";
    } catch (const Watchlist::WriteError& error) {
        EXPECT_EQ(error.kind(), Watchlist::WriteError::Kind::refusedDestructiveWrite);
        EXPECT_EQ(error.reason(), "would blank artwork on 1 surviving show(s): a");
        EXPECT_EQ(backupsIn(url.parent_path()), std::vector<std::string>{*error.backup()});
    }
    EXPECT_EQ(readFile(url), before);
}

TEST_F(ImportApply, ANonLatinSlugSurvivesAMergeAndOthersAreResluggedAsTheStoreDoes) {
    Show tokyo = show("東京ラジオ", "東京ラジオ");
    const Watchlist current{{show("news-hour", "News Hour"), tokyo}};
    writeCurrent(current);
    Show renamed = tokyo;
    renamed.title = "東京ラジオ (新)";
    const Watchlist imported{{renamed, show("Café Crème", "Café Crème"), show("", "No slug"), show("News Hour", "News")}};
    ImportExportService::applySubscriptions(imported, SubscriptionImportMode::merge, current, url);

    const Watchlist written = Watchlist::load(url);
    EXPECT_EQ(slugsOf(written), (std::vector<std::string>{"news-hour", "東京ラジオ", "café-crème", "show"}));
    EXPECT_EQ(written.shows[0].title, "News");
    EXPECT_EQ(written.shows[1].title, "東京ラジオ (新)");
    EXPECT_EQ(written.shows[1].rss, tokyo.rss);
}

TEST_F(ImportApply, AnOverwriteKeepsTheLastShowOfASlugRepeatedAfterReslugging) {
    const Watchlist imported{{show("News Hour", "First"), show("a", "A"), show("news-hour", "Second")}};
    ImportExportService::applySubscriptions(imported, SubscriptionImportMode::overwrite, Watchlist{}, url);
    const Watchlist written = Watchlist::load(url);
    EXPECT_EQ(slugsOf(written), (std::vector<std::string>{"news-hour", "a"}));
    EXPECT_EQ(written.shows[0].title, "Second");
}

TEST_F(ImportApply, SettingsAreWrittenWholeWithoutForeignSecrets) {
    const auto settingsURL = data / "data/settings.yaml";
    Settings imported = everyFieldOffDefault();
    imported.webhooks = {webhook("a", "https://a.example/hook", "foreign-secret"), webhook("b", "https://b.example/hook"),
                         webhook("c", "https://c.example/hook", "another")};
    LogLines log;
    ImportExportService::applySettings(imported, settingsURL);

    Settings expected = imported;
    for (WebhookEntry& entry : expected.webhooks) entry.secret.clear();
    EXPECT_EQ(readFile(settingsURL), SettingsStore::yamlString(expected));
    EXPECT_EQ(SettingsStore::decode(readFile(settingsURL)), expected);
    EXPECT_EQ(readFile(settingsURL).find("foreign-secret"), std::string::npos);
    auto lines = log.with("ImportExport", "ImportExport: dropped webhook secrets from import");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(LogLines::value(lines[0], "count"), "2");
    EXPECT_EQ(filesIn(settingsURL.parent_path()), std::vector<std::string>{"settings.yaml"});

    ImportExportService::applySettings(Settings{}, settingsURL);
    EXPECT_EQ(SettingsStore::decode(readFile(settingsURL)), Settings{});
    EXPECT_EQ(log.with("ImportExport", "ImportExport: dropped webhook secrets from import").size(), 1u);
}

TEST_F(ImportApply, AFailedSettingsReplacementLeavesNoTemporaryFile) {
    const auto folder = data / "data";
    const auto settingsURL = folder / "settings.yaml";
    std::filesystem::create_directories(settingsURL / "occupied");  // a folder where the file should go
    EXPECT_THROW(ImportExportService::applySettings(Settings{}, settingsURL), platform::files::FileError);
    EXPECT_EQ(filesIn(folder), std::vector<std::string>{"settings.yaml"});
    EXPECT_TRUE(std::filesystem::is_directory(settingsURL));
}
