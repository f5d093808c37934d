#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "QuillaryCore/State/ImportExportService.hpp"
#include "QuillaryCore/Text/TimeText.hpp"
#include "tests/QuillaryCore/State/ImportExportFixtures.hpp"
#include "tests/TestSupport/LogLines.hpp"
#include "tests/TestSupport/TempDir.hpp"

using namespace quillary;
using importexportfixtures::everyFieldOffDefault;
using importexportfixtures::show;
using nlohmann::json;
using testsupport::LogLines;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

const std::string kStamp = "2025-03-01T09:30:00Z";

Episode episode(const std::string& guid, std::optional<std::string> completedAt,
                std::optional<std::string> transcriptPath) {
    Episode episode;
    episode.guid = guid;
    episode.showSlug = "morning-briefing";
    episode.title = "Episode " + guid;
    episode.pubDate = "2025-02-28T06:00:00Z";
    episode.statusText = "done";
    episode.completedAt = std::move(completedAt);
    episode.transcriptPath = std::move(transcriptPath);
    return episode;
}

ImportExportError errorOf(const std::function<void()>& read) {
    try {
        read();
    } catch (const ImportExportError& error) {
        return error;
    }
    ADD_FAILURE() << "nothing was raised";
    return ImportExportError::payloadMismatch();
}

// A settings bundle with one change made to its document.
std::string settingsBundleWith(const std::function<void(json&)>& change) {
    json document = json::parse(ImportExportService::encodeSettings(Settings{}, kStamp));
    change(document);
    return document.dump();
}

}  // namespace

TEST(ImportExportBundle, EverySettingOffItsDefaultComesBackThroughABundleFile) {
    const Settings settings = everyFieldOffDefault();
    // The fixture touches every key the file has, so a key the bundle lost
    // would come back as its default and fail the comparison below.
    const platform::yaml::Node changed = settings.toYAML();
    const auto defaults = Settings{}.toYAML().entries();
    ASSERT_EQ(changed.entries().size(), defaults.size() + 2);  // the two optionals are set
    for (const auto& [key, value] : defaults) {
        const platform::yaml::Node* other = changed.find(key);
        ASSERT_NE(other, nullptr) << key;
        EXPECT_NE(*other, value) << key << " is still at its default";
    }

    TempDir data;
    const auto file = data / "exports/settings-export.json";
    writeFile(file, ImportExportService::encodeSettings(settings, kStamp));
    EXPECT_EQ(ImportExportService::decodeSettings(readFile(file)), settings);
}

TEST(ImportExportBundle, TheRemindDateIsSecondsSince2001AndAbsentOptionalsAreLeftOut) {
    json document = json::parse(ImportExportService::encodeSettings(everyFieldOffDefault(), kStamp));
    const json& settings = document["payload"]["settings"];
    // 2025-03-01T09:30:00.750Z
    EXPECT_DOUBLE_EQ(settings["update_remind_after"].get<double>(), 762514200.75);
    EXPECT_EQ(settings["skipped_update_version"], "2.0.1");
    EXPECT_EQ(settings["confidence_threshold"], 0.75);
    EXPECT_EQ(settings["daily_check_time"], "06:45");

    json plain = json::parse(ImportExportService::encodeSettings(Settings{}, kStamp));
    EXPECT_FALSE(plain["payload"]["settings"].contains("update_remind_after"));
    EXPECT_FALSE(plain["payload"]["settings"].contains("skipped_update_version"));
}

TEST(ImportExportBundle, TheDocumentIsPrettyPrintedWithSortedKeysAndTheStampAsGiven) {
    const std::string stamp =
        TimeText::utcSeconds(std::chrono::system_clock::time_point{std::chrono::milliseconds{1740821400750}});
    EXPECT_EQ(stamp, "2025-03-01T09:30:00Z");
    Watchlist watchlist{{show("a", "A")}};
    const std::string bytes = ImportExportService::encodeSubscriptions(watchlist, stamp);
    EXPECT_TRUE(bytes.starts_with("{\n  \"app\": \"quillary\",\n  \"exportedAt\": \"2025-03-01T09:30:00Z\",\n"
                                  "  \"kind\": \"subscriptions\",\n  \"payload\": {\n"))
        << bytes;
    EXPECT_NE(bytes.find("\"payload\": {\n    \"subscriptions\": {\n      \"shows\": [\n"), std::string::npos);
    EXPECT_NE(bytes.find("\n    \"type\": \"subscriptions\"\n  },\n  \"version\": 1\n}"), std::string::npos);
    EXPECT_LT(bytes.find("\"added_at\""), bytes.find("\"artwork_url\""));

    EXPECT_EQ(ImportExportService::decodeEnvelope(ImportExportService::encodeSubscriptions(watchlist, "")).exportedAt, "");
}

TEST(ImportExportBundle, AFollowedShowsBundleReadsBackInItsOrder) {
    Show tokyo = show("東京ラジオ", "東京ラジオ");
    tokyo.author = "NHK";
    tokyo.customTitle = "Tokyo radio";
    const Watchlist watchlist{{show("b", "B", "https://img.example/b.jpg"), tokyo, show("a", "A")}};
    EXPECT_EQ(ImportExportService::decodeSubscriptions(ImportExportService::encodeSubscriptions(watchlist, kStamp)),
              watchlist);
}

TEST(ImportExportBundle, WebhookSecretsAreWrittenEmptyWithOneLogLine) {
    Settings settings;
    settings.webhooks = {WebhookEntry{{"episode.failed"}, "http", "https://a.example/hook", true, "a", "secret-a", "raw"},
                         WebhookEntry{{}, "http", "https://b.example/hook", true, "b", "", "raw"},
                         WebhookEntry{{}, "http", "https://c.example/hook", true, "c", "secret-c", "raw"}};
    LogLines log;
    json document = json::parse(ImportExportService::encodeSettings(settings, kStamp));
    for (const json& webhook : document["payload"]["settings"]["webhooks"]) {
        EXPECT_EQ(webhook["secret"], "");
        EXPECT_EQ(webhook.size(), 7u);
    }
    auto lines = log.with("ImportExport", "ImportExport: redacted webhook secrets from export");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(LogLines::value(lines[0], "count"), "2");
    EXPECT_EQ(settings.webhooks[0].secret, "secret-a");

    ImportExportService::encodeFullBundle(settings, {}, {}, kStamp);
    EXPECT_EQ(log.with("ImportExport", "ImportExport: redacted webhook secrets from export").size(), 2u);

    settings.webhooks[0].secret.clear();
    settings.webhooks[2].secret.clear();
    ImportExportService::encodeSettings(settings, kStamp);
    ImportExportService::encodeSettings(Settings{}, kStamp);
    EXPECT_EQ(log.with("ImportExport", "ImportExport: redacted webhook secrets from export").size(), 2u);
}

TEST(ImportExportBundle, AFullBundleSummarisesTheEpisodesAndIsNeverImported) {
    const std::vector<Episode> episodes{episode("g1", "2025-03-01T08:00:00Z", "/t/g1.md"),
                                        episode("g2", std::nullopt, std::nullopt)};
    const std::string bytes =
        ImportExportService::encodeFullBundle(everyFieldOffDefault(), Watchlist{{show("a", "A")}}, episodes, kStamp);
    json document = json::parse(bytes);
    const json& summaries = document["payload"]["full"]["episodes"];
    ASSERT_EQ(summaries.size(), 2u);
    EXPECT_EQ(summaries[0], json({{"completedAt", "2025-03-01T08:00:00Z"},
                                  {"guid", "g1"},
                                  {"pubDate", "2025-02-28T06:00:00Z"},
                                  {"showSlug", "morning-briefing"},
                                  {"status", "done"},
                                  {"title", "Episode g1"},
                                  {"transcriptPath", "/t/g1.md"}}));
    EXPECT_FALSE(summaries[1].contains("completedAt"));
    EXPECT_FALSE(summaries[1].contains("transcriptPath"));

    ExportEnvelope envelope = ImportExportService::decodeEnvelope(bytes);
    EXPECT_EQ(envelope.kind, ExportKind::full);
    const auto& full = std::get<FullExportPayload>(envelope.payload);
    EXPECT_EQ(full.settings, everyFieldOffDefault());
    EXPECT_EQ(full.subscriptions, Watchlist{{show("a", "A")}});
    EXPECT_EQ(full.episodes, (std::vector<EpisodeExport>{EpisodeExport::from(episodes[0]), EpisodeExport::from(episodes[1])}));
    EXPECT_EQ(full.episodes[1].completedAt, std::nullopt);

    EXPECT_EQ(errorOf([&] { ImportExportService::decodeSettings(bytes); }).what(),
              std::string("Expected a settings export file, but got a full file."));
    EXPECT_EQ(errorOf([&] { ImportExportService::decodeSubscriptions(bytes); }).what(),
              std::string("Expected a subscriptions export file, but got a full file."));
}

TEST(ImportExportBundle, BadFilesFailWithTheirOwnTexts) {
    using Kind = ImportExportError::Kind;
    const std::string settingsBundle = ImportExportService::encodeSettings(Settings{}, kStamp);
    const std::string subscriptionsBundle = ImportExportService::encodeSubscriptions(Watchlist{{show("a", "A")}}, kStamp);
    // A settings envelope around a subscriptions payload.
    json mismatched = json::parse(subscriptionsBundle);
    mismatched["kind"] = "settings";
    const std::string mismatchedBytes = mismatched.dump();

    struct Case {
        const char* name;
        std::string bytes;
        bool asSettings;
        Kind kind;
        std::string text;
    };
    const Case cases[] = {
        {"product word in another case", settingsBundleWith([](json& d) { d["app"] = "Quillary"; }), true,
         Kind::wrongApp, "This file was exported from 'Quillary', not quillary."},
        {"another app", settingsBundleWith([](json& d) { d["app"] = "palimer"; }), true, Kind::wrongApp,
         "This file was exported from 'palimer', not quillary."},
        {"version 2", settingsBundleWith([](json& d) { d["version"] = 2; }), true, Kind::unsupportedVersion,
         "Export file version 2 is not supported by this version of quillary."},
        {"version 0", settingsBundleWith([](json& d) { d["version"] = 0; }), true, Kind::unsupportedVersion,
         "Export file version 0 is not supported by this version of quillary."},
        {"settings read as subscriptions", settingsBundle, false, Kind::wrongKind,
         "Expected a subscriptions export file, but got a settings file."},
        {"mismatched payload as settings", mismatchedBytes, true, Kind::payloadMismatch,
         "The file's payload does not match its declared kind."},
        {"mismatched payload as subscriptions", mismatchedBytes, false, Kind::wrongKind,
         "Expected a subscriptions export file, but got a settings file."},
        {"payload type episodes",
         settingsBundleWith([](json& d) { d["payload"] = {{"type", "episodes"}, {"episodes", json::array()}}; }), true,
         Kind::decodingFailed, "Could not read the import file: Unknown payload type: episodes"},
        {"payload without type", settingsBundleWith([](json& d) { d["payload"].erase("type"); }), true,
         Kind::decodingFailed, "Could not read the import file: the key \"type\" is missing"},
        {"missing exportedAt", settingsBundleWith([](json& d) { d.erase("exportedAt"); }), true, Kind::decodingFailed,
         "Could not read the import file: the key \"exportedAt\" is missing"},
        {"version as text", settingsBundleWith([](json& d) { d["version"] = "1"; }), true, Kind::decodingFailed,
         "Could not read the import file: \"version\" is not a whole number"},
        {"unknown kind", settingsBundleWith([](json& d) { d["kind"] = "everything"; }), true, Kind::decodingFailed,
         "Could not read the import file: \"everything\" is not a kind of export"},
        {"another app without a stamp",
         settingsBundleWith([](json& d) {
             d["app"] = "palimer";
             d.erase("exportedAt");
         }),
         true, Kind::decodingFailed, "Could not read the import file: the key \"exportedAt\" is missing"},
        {"a setting of the wrong type",
         settingsBundleWith([](json& d) { d["payload"]["settings"]["save_srt"] = "sometimes"; }), true,
         Kind::decodingFailed, "Could not read the import file: "},
        {"not JSON", "quillary settings, version 1", true, Kind::decodingFailed, "Could not read the import file: "},
        {"empty", "", false, Kind::decodingFailed, "Could not read the import file: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImportExportError error = errorOf([&] {
            if (c.asSettings) {
                ImportExportService::decodeSettings(c.bytes);
            } else {
                ImportExportService::decodeSubscriptions(c.bytes);
            }
        });
        EXPECT_EQ(error.kind(), c.kind);
        if (c.text.ends_with(": ")) {
            EXPECT_TRUE(std::string(error.what()).starts_with(c.text)) << error.what();
            EXPECT_GT(std::string(error.what()).size(), c.text.size());
        } else {
            EXPECT_EQ(error.what(), c.text);
        }
    }
}

TEST(ImportExportBundle, ARecordTheWriterCannotEncodeFailsWithTheEncodingText) {
    Settings settings;
    settings.outputRoot = "/media/\xFF\xFE";  // not UTF-8
    ImportExportError error = errorOf([&] { ImportExportService::encodeSettings(settings, kStamp); });
    EXPECT_EQ(error.kind(), ImportExportError::Kind::encodingFailed);
    EXPECT_TRUE(std::string(error.what()).starts_with("Could not encode export data: ")) << error.what();
}

TEST(ImportExportBundle, ReadersAcceptAnyLayoutAndIgnoreUnknownKeys) {
    const std::string bytes = R"({"version":1,"payload":{"settings":{"daily_summary":false,"someday":"maybe"},
        "type":"settings","extra":[1]},"kind":"settings","exportedAt":"x","app":"quillary","comment":"hand-made"})";
    Settings expected;
    expected.dailySummary = false;
    EXPECT_EQ(ImportExportService::decodeSettings(bytes), expected);
}
