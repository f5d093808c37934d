#include "QuillaryCore/Models/Settings.hpp"

#include <set>

#include <gtest/gtest.h>

#include "Platform/Unicode/CaseMapping.hpp"
#include "Platform/YAML/Emitter.hpp"
#include "Platform/YAML/KeyedReader.hpp"
#include "Platform/YAML/Parser.hpp"
#include "Platform/YAML/YAMLError.hpp"
#include "QuillaryCore/State/SettingsStore.hpp"

using namespace quillary;
using platform::yaml::DecodingError;

namespace {

// The order in which the file holds its keys.
const std::vector<std::string> kFileOrder = {
    "output_root", "daily_check_time", "catch_up_missed", "update_check_enabled", "auto_start_queue",
    "auto_start_delay_seconds", "notify_on_success", "setup_completed", "mp3_retention_days",
    "delete_mp3_after_transcribe", "transcript_retention_days", "bandwidth_limit_mbps", "load_level",
    "obsidian_vault_path", "obsidian_vault_name", "export_root", "default_export_format", "app_language",
    "whisper_model", "transcription_engine", "fallback_engine", "proper_noun_correction", "qwen_model",
    "qwen_forced_align", "log_retention_days", "whisper_fast_mode", "rss_concurrency", "download_concurrency",
    "download_concurrency_per_host", "use_etag_cache", "library_scan_cache", "notify_mode", "knowledge_hub_root",
    "github_repo", "save_srt", "save_txt", "save_html", "save_okf", "save_vtt", "save_csv", "sources_podcasts",
    "sources_youtube", "ytdlp_last_self_update_at", "youtube_default_transcript_source", "youtube_default_language",
    "youtube_skip_shorts_default", "show_log_dock", "run_in_background", "auto_check_for_updates",
    "has_completed_first_run", "hide_dock_icon_in_background", "connectivity_monitor_enabled",
    "auto_resume_failed_window_hours", "watch_folder_enabled", "watch_folder_root", "watch_folder_post",
    "local_max_duration_hours", "event_retention_days", "notify_events", "notify_quiet_hours_enabled",
    "notify_quiet_hours_start", "notify_quiet_hours_end", "webhooks_enabled", "webhooks", "notion_enabled",
    "notion_auto_push", "notion_database_id", "queue_order", "backfill_order", "default_min_duration_sec",
    "default_max_duration_sec", "caption_fallback_mode", "confidence_marking_enabled", "confidence_threshold",
    "processing_windows_enabled", "processing_windows", "pause_on_battery", "battery_load_level",
    "pause_queue_on_battery", "battery_policy", "battery_mode_behavior", "transcribe_concurrency",
    "whisper_metal_enabled", "whisper_model_autopick", "diarization_enabled", "diarization_model_dir",
    "disk_guard_enabled", "disk_guard_min_free_gb", "disk_warn_hud_gb", "disk_warn_modal_gb", "media_storage_cap_gb",
    "media_storage_cap_enabled", "sources_instagram", "instagram_rate", "ig_default_reels", "ig_default_posts",
    "ig_default_stories", "instagram_stories_interval_minutes", "disclaimer_accepted_at", "disclaimer_version",
    "daily_check_enabled", "keyword_watch", "table_layouts", "power_revert_policy", "default_startup_mode",
    "power_revert_after_queue", "daily_summary", "open_on_last_used_tab", "startup_tab",
    "instagram_fetch_interval_minutes", "notify_media_types", "youtube_include_videos_default", "forward_to_system",
    "show_shortcut_hints", "update_interval_weekly", "auto_install_updates", "update_remind_after",
    "skipped_update_version", "youtube_copy_format", "youtube_link_action"};

std::vector<std::string> keysOf(const platform::yaml::Node& mapping) {
    std::vector<std::string> keys;
    for (const auto& entry : mapping.entries()) keys.push_back(entry.first);
    return keys;
}

Settings decode(const std::string& yaml) { return SettingsStore::decode(Settings::migratingLoadLevel(yaml)); }

DecodingError decodingError(const std::string& yaml) {
    try {
        decode(yaml);
    } catch (const DecodingError& error) {
        return error;
    }
    ADD_FAILURE() << "decoded without error: " << yaml;
    return DecodingError(DecodingError::Kind::dataCorrupted, {}, "");
}

Settings customised() {
    using namespace std::chrono;
    Settings settings;
    settings.outputRoot = "/srv/transcripts";
    settings.dailyCheckTime = "07:30";
    settings.confidenceThreshold = 0.75;
    settings.mediaStorageCapGb = 250;
    settings.processingWindows = {"22:00-6:00", " 12:00 - 13:00 "};
    settings.notifyEvents["episode.failed"] = false;
    settings.forwardToSystem = {{"dailySummary", true}, {"failure", false}};
    settings.webhooks = {WebhookEntry{{"episode.transcribed"}, "command", "https://hooks.example/1", false,
                                      "6C1B2F0E-1111-4222-8333-444455556666", "", "slack"}};
    settings.keywordWatch = {WatchTerm{"t1", "Café", false, true, true, "2024-03-05T10:00:00+00:00"},
                             WatchTerm{"t2", "\\bAI\\b", true, false, false, ""}};
    settings.tableLayouts["queue"] =
        TableLayout{{ColumnState{"title", true, 220.5, 0}, ColumnState{"status", false, 80, 1}},
                    SortState{"title", false}, std::string(R"({"v":1})")};
    settings.youtubeLinkAction = YouTubeLinkAction::queueSilently;
    settings.updateRemindAfter = sys_days(year(2025) / 1 / 2) + hours(3) + milliseconds(120);
    settings.skippedUpdateVersion = "2.1.0";
    settings.disclaimerAcceptedAt = "2024-03-05T10:00:00+00:00";
    settings.githubRepo = "true";  // a text that looks like a boolean
    return settings;
}

}  // namespace

TEST(Settings, AFreshRecordHoldsTheDefaults) {
    Settings settings;
    EXPECT_EQ(settings.notifyEvents,
              (std::map<std::string, bool>{{"episode.transcribed", true}, {"run.finished", true}, {"episode.failed", true}}));
    EXPECT_EQ(settings.notifyMediaTypes, (std::vector<std::string>{"podcast", "youtube", "instagram"}));
    EXPECT_TRUE(settings.webhooks.empty());
    EXPECT_TRUE(settings.keywordWatch.empty());
    EXPECT_TRUE(settings.processingWindows.empty());
    EXPECT_TRUE(settings.tableLayouts.empty());
    EXPECT_TRUE(settings.forwardToSystem.empty());
    EXPECT_FALSE(settings.updateRemindAfter);
    EXPECT_FALSE(settings.skippedUpdateVersion);
    EXPECT_EQ(settings.youtubeLinkAction, YouTubeLinkAction::openAndExtract);
    EXPECT_EQ(settings.confidenceThreshold, 0.5);
    EXPECT_EQ(settings.outputRoot, "~/Documents/transcripts - quillary");
    EXPECT_EQ(settings.exportRoot, "~/Documents/transcripts - quillary");
    EXPECT_EQ(settings.watchFolderRoot, "~/Quillary/to-be-transcribed");
    EXPECT_EQ(settings.batteryPolicy, "finish_then_pause");
    EXPECT_EQ(settings.loadLevel, "balanced");
    EXPECT_EQ(Settings::defaultDefaultExportFormat, "md");
    Settings designated{.dailyCheckTime = "06:15", .saveTxt = true};
    EXPECT_EQ(designated.dailyCheckTime, "06:15");
    EXPECT_TRUE(designated.saveTxt);
    EXPECT_EQ(designated.outputRoot, Settings::defaultOutputRoot);
}

TEST(Settings, TheDefaultRecordWritesEveryKeyInFileOrderAndReadsBackEqual) {
    Settings defaults;
    platform::yaml::Node yaml = defaults.toYAML();
    std::vector<std::string> expected = kFileOrder;
    std::erase(expected, "update_remind_after");
    std::erase(expected, "skipped_update_version");
    ASSERT_EQ(kFileOrder.size(), 120u);
    EXPECT_EQ(keysOf(yaml), expected);
    EXPECT_EQ(SettingsStore::decode(SettingsStore::yamlString(defaults)), defaults);
}

TEST(Settings, ACustomisedRecordRoundTripsWithItsOptionalKeysInPlace) {
    Settings settings = customised();
    std::string text = SettingsStore::yamlString(settings);
    EXPECT_EQ(keysOf(*platform::yaml::parse(text)), kFileOrder);
    Settings back = SettingsStore::decode(text);
    EXPECT_EQ(back, settings);
    EXPECT_EQ(back.githubRepo, "true");
    EXPECT_NE(text.find("update_remind_after: 2025-01-02T03:00:00.120Z\n"), std::string::npos) << text;
    EXPECT_NE(text.find("customization: '{\"v\":1}'"), std::string::npos) << text;
}

TEST(Settings, AFileWithOnlyTheCheckTimeTakesEveryOtherDefault) {
    Settings settings = decode("daily_check_time: 07:30\n");
    Settings expected;
    expected.dailyCheckTime = "07:30";
    EXPECT_EQ(settings, expected);
    EXPECT_FALSE(settings.hasCompletedFirstRun);
    EXPECT_EQ(settings.batteryPolicy, "finish_then_pause");
}

TEST(Settings, LegacyParallelTranscribeBecomesALoadLevel) {
    struct Case {
        std::string yaml;
        std::string level;
    };
    const Case cases[] = {
        {"parallel_transcribe: 3\n", "full"},
        {"parallel_transcribe: 2\n", "full"},
        {"parallel_transcribe: 1\n", "balanced"},
        {"parallel_transcribe: 0\n", "balanced"},
        {"parallel_transcribe: -4\n", "balanced"},
        {"parallel_transcribe: '+2'\n", "full"},
        {"parallel_transcribe: 2.5\n", "balanced"},
        {"parallel_transcribe: many\n", "balanced"},
        {"parallel_transcribe: [2]\n", "balanced"},
        {"parallel_transcribe: 99999999999999999999\n", "balanced"},
        {"load_level: quiet\nparallel_transcribe: 3\n", "quiet"},
        {"load_level:\nparallel_transcribe: 3\n", "balanced"},
    };
    for (const Case& c : cases) EXPECT_EQ(decode(c.yaml).loadLevel, c.level) << c.yaml;

    EXPECT_EQ(Settings::migratingLoadLevel("parallel_transcribe: 2.5\n"), "parallel_transcribe: 2.5\n");
    EXPECT_EQ(Settings::migratingLoadLevel("- a\n"), "- a\n");
    EXPECT_EQ(Settings::migratingLoadLevel(""), "");
    EXPECT_THROW(Settings::migratingLoadLevel("a: [1\n"), platform::yaml::YAMLError);
    // The legacy key goes at the next save.
    std::string rewritten = Settings::migratingLoadLevel("parallel_transcribe: 3\n");
    EXPECT_NE(rewritten.find("parallel_transcribe"), std::string::npos);
    EXPECT_EQ(SettingsStore::yamlString(decode(rewritten)).find("parallel_transcribe"), std::string::npos);
}

TEST(Settings, BatteryPolicyFollowsTheLegacySwitchesOnlyWhenMissing) {
    struct Case {
        std::string yaml;
        std::string policy;
    };
    const Case cases[] = {
        {"pause_queue_on_battery: true\n", "finish_then_pause"},
        {"pause_queue_on_battery: false\n", "normal"},
        {"pause_on_battery: true\n", "normal"},
        {"pause_on_battery:\n", "normal"},
        {"output_root: /x\n", "finish_then_pause"},
        {"battery_policy: mains_only\npause_queue_on_battery: false\n", "mains_only"},
    };
    for (const Case& c : cases) EXPECT_EQ(decode(c.yaml).batteryPolicy, c.policy) << c.yaml;
    Settings withPolicy = decode("battery_policy: normal\npause_on_battery: true\n");
    EXPECT_TRUE(withPolicy.pauseOnBattery);
    EXPECT_FALSE(withPolicy.pauseQueueOnBattery);
}

TEST(Settings, FirstRunIsDerivedFromTheDisclaimerOnlyWhenMissing) {
    EXPECT_TRUE(decode("disclaimer_accepted_at: '2024-01-01T00:00:00Z'\n").hasCompletedFirstRun);
    EXPECT_FALSE(decode("disclaimer_accepted_at: ''\n").hasCompletedFirstRun);
    EXPECT_FALSE(decode("{}\n").hasCompletedFirstRun);
    EXPECT_FALSE(decode("has_completed_first_run: false\ndisclaimer_accepted_at: x\n").hasCompletedFirstRun);
}

TEST(Settings, AnInvalidCheckTimeFailsTheLoadButQuietHoursFallBack) {
    DecodingError error = decodingError("daily_check_time: 9:00\nsave_txt: true\n");
    EXPECT_EQ(error.kind(), DecodingError::Kind::dataCorrupted);
    EXPECT_EQ(error.codingPath(), (platform::yaml::CodingPath{"daily_check_time"}));
    EXPECT_EQ(error.description(), "invalid HH:MM time: \"9:00\"");

    Settings settings = decode("notify_quiet_hours_start: '25:00'\nnotify_quiet_hours_end: 7:00\n");
    EXPECT_EQ(settings.notifyQuietHoursStart, "22:00");
    EXPECT_EQ(settings.notifyQuietHoursEnd, "08:00");
    EXPECT_EQ(decode("notify_quiet_hours_start: '23:30'\n").notifyQuietHoursStart, "23:30");
}

TEST(Settings, TheFirstWronglyTypedKeyInReadingOrderFailsTheWhole) {
    struct Case {
        std::string yaml;
        std::string path;
    };
    const Case cases[] = {
        {"auto_start_delay_seconds: [5]\n", "auto_start_delay_seconds"},
        {"save_srt: yes\n", "save_srt"},
        {"mp3_retention_days: 7.5\n", "mp3_retention_days"},
        {"processing_windows: {a: b}\n", "processing_windows"},
        {"notify_events: {episode.failed: sometimes}\n", "notify_events.episode.failed"},
        {"youtube_link_action: open\n", "youtube_link_action"},
        {"webhooks: [{target: x, enabled: maybe}]\n", "webhooks.0.enabled"},
        {"update_remind_after: soon\n", "update_remind_after"},
        // instagram_fetch_interval_minutes is read right after instagram_rate
        {"startup_tab: [x]\ninstagram_fetch_interval_minutes: x\nig_default_reels: x\n", "instagram_fetch_interval_minutes"},
        {"save_srt: 1\noutput_root: [x]\n", "output_root"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::yaml::codingPathText(decodingError(c.yaml).codingPath()), c.path) << c.yaml;
    }
    EXPECT_EQ(decode("youtube_default_language: 12\n").youtubeDefaultLanguage, "12");
    EXPECT_EQ(decode("confidence_threshold: 1\n").confidenceThreshold, 1.0);
    EXPECT_EQ(decode("unknown_key: [1, 2]\n"), Settings{});
}

TEST(Settings, LinkActionReadsOnlyItsTwoTexts) {
    EXPECT_EQ(youTubeLinkActionFromRawValue("queue_silently"), YouTubeLinkAction::queueSilently);
    EXPECT_FALSE(youTubeLinkActionFromRawValue("QUEUE_SILENTLY"));
    EXPECT_FALSE(youTubeLinkActionFromRawValue(""));
    EXPECT_FALSE(youTubeLinkActionFromRawValue("open"));
    EXPECT_EQ(decode("youtube_link_action: queue_silently\n").youtubeLinkAction, YouTubeLinkAction::queueSilently);
    EXPECT_EQ(decode("{}").youtubeLinkAction, YouTubeLinkAction::openAndExtract);
}

TEST(Settings, KeywordWatchReadsRecordsThenLegacyTextsThenNothing) {
    Settings legacy = decode("keyword_watch: [budget, 'Müller & Söhne']\n");
    ASSERT_EQ(legacy.keywordWatch.size(), 2u);
    EXPECT_NE(legacy.keywordWatch[0].id, legacy.keywordWatch[1].id);
    EXPECT_EQ(legacy.keywordWatch[0].id.size(), 36u);
    EXPECT_EQ(legacy.keywordWatch[1].term, "Müller & Söhne");
    for (const WatchTerm& term : legacy.keywordWatch) {
        EXPECT_FALSE(term.isRegex);
        EXPECT_TRUE(term.enabled);
        EXPECT_FALSE(term.notify);
        EXPECT_EQ(term.createdAt, "");
    }
    EXPECT_FALSE(legacy.unreadableKeywordWatch.node);

    Settings broken = decode(
        "keyword_watch:\n- {id: a, term: x, isRegex: false, enabled: true, notify: false, createdAt: ''}\n"
        "- {id: b, term: y, isRegex: false, enabled: true}\n");
    EXPECT_TRUE(broken.keywordWatch.empty());
    EXPECT_TRUE(broken.unreadableKeywordWatch.node);
    EXPECT_EQ(broken, Settings{});  // what was kept aside is no part of the value

    EXPECT_TRUE(decode("keyword_watch: just a word\n").keywordWatch.empty());
    EXPECT_TRUE(decode("table_layouts: {queue: {sort: {columnID: a, ascending: true}}}\n").tableLayouts.empty());
}

TEST(Settings, AnUnreadableListIsWrittenBackWhileNothingReplacesIt) {
    const std::string yaml = "keyword_watch: {term: oops}\ntable_layouts: [1, 2]\n";
    Settings settings = decode(yaml);
    Settings again = SettingsStore::decode(SettingsStore::yamlString(settings));
    EXPECT_EQ(*again.unreadableKeywordWatch.node, *settings.unreadableKeywordWatch.node);
    EXPECT_EQ(*again.unreadableTableLayouts.node, *settings.unreadableTableLayouts.node);

    settings.keywordWatch = {WatchTerm{"n", "new", false, true, false, ""}};
    Settings replaced = SettingsStore::decode(SettingsStore::yamlString(settings));
    EXPECT_EQ(replaced.keywordWatch, settings.keywordWatch);
    EXPECT_FALSE(replaced.unreadableKeywordWatch.node);
}

TEST(Settings, AWebhookEntryTakesItsDefaultsKeyByKey) {
    Settings settings = decode("webhooks:\n- target: https://a.example\n- target: https://b.example\n");
    ASSERT_EQ(settings.webhooks.size(), 2u);
    const WebhookEntry& first = settings.webhooks[0];
    EXPECT_EQ(first.kind, "command");
    EXPECT_EQ(first.format, "raw");
    EXPECT_TRUE(first.enabled);
    EXPECT_TRUE(first.events.empty());
    EXPECT_EQ(first.secret, "");
    EXPECT_EQ(first.id.size(), 36u);
    EXPECT_EQ(first.id, platform::unicode::uppercased(first.id));
    EXPECT_NE(first.id, settings.webhooks[1].id);
    EXPECT_NE(decode("webhooks:\n- target: https://a.example\n").webhooks[0].id, first.id);
    platform::yaml::Node written = first.toYAML();
    EXPECT_EQ(keysOf(written), (std::vector<std::string>{"events", "kind", "target", "enabled", "id", "secret", "format"}));
}

TEST(Settings, EqualityComparesContentNotFillingOrder) {
    Settings a;
    Settings b;
    a.forwardToSystem["x"] = true;
    a.forwardToSystem["y"] = false;
    b.forwardToSystem["y"] = false;
    b.forwardToSystem["x"] = true;
    EXPECT_EQ(a, b);
    WebhookEntry one{{}, "command", "1", true, "A", "", "raw"};
    WebhookEntry two{{}, "command", "2", true, "B", "", "raw"};
    a.webhooks = {one, two};
    b.webhooks = {two, one};
    EXPECT_NE(a, b);
    WebhookEntry secretDiffers = one;
    secretDiffers.secret = "s";
    EXPECT_NE(secretDiffers, one);
    Settings copy = a;
    copy.saveTxt = !a.saveTxt;
    EXPECT_NE(copy.saveTxt, a.saveTxt);
}

TEST(Settings, ChecksHHMMExactly) {
    for (const char* good : {"09:00", "00:00", "23:59", "19:45"}) EXPECT_TRUE(Settings::isValidHHMM(good)) << good;
    for (const char* bad : {"9:00", "24:00", "12:60", " 09:00", "09:00 ", "09:00:00", "09:00\n", "", "0900",
                            "\u0660\u0669:\u0660\u0660"}) {
        EXPECT_FALSE(Settings::isValidHHMM(bad)) << bad;
    }
}

TEST(Settings, SetupCountsAsCompletedOnceAFolderIsConfigured) {
    EXPECT_FALSE(Settings{}.applyingBackfillSetupCompleted().setupCompleted);
    EXPECT_TRUE(Settings{.outputRoot = "/srv/t"}.applyingBackfillSetupCompleted().setupCompleted);
    EXPECT_TRUE(Settings{.obsidianVaultPath = " "}.applyingBackfillSetupCompleted().setupCompleted);
    EXPECT_TRUE(Settings{.knowledgeHubRoot = "~/hub"}.applyingBackfillSetupCompleted().setupCompleted);
    Settings done{.setupCompleted = true};
    EXPECT_EQ(done.applyingBackfillSetupCompleted(), done);
}
