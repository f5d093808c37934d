#include "QuillaryCore/Models/Settings.hpp"

#include <fmt/format.h>

#include "Platform/Identifiers/UUID.hpp"
#include "Platform/Unicode/Regex.hpp"
#include "Platform/YAML/Emitter.hpp"
#include "Platform/YAML/KeyedReader.hpp"
#include "Platform/YAML/Parser.hpp"
#include "Platform/YAML/Timestamp.hpp"

namespace quillary {

using platform::yaml::CodingPath;
using platform::yaml::DecodingError;
using platform::yaml::KeyedReader;
using platform::yaml::Node;

namespace {

constexpr std::string_view kLegacyOutputRoot = "~/Documents/transcripts - quillary";

void readInto(const KeyedReader& reader, std::string_view key, std::string& field) {
    if (auto value = reader.text(key)) field = *value;
}
void readInto(const KeyedReader& reader, std::string_view key, bool& field) {
    if (auto value = reader.boolean(key)) field = *value;
}
void readInto(const KeyedReader& reader, std::string_view key, std::int64_t& field) {
    if (auto value = reader.integer(key)) field = *value;
}
void readInto(const KeyedReader& reader, std::string_view key, double& field) {
    if (auto value = reader.real(key)) field = *value;
}
void readInto(const KeyedReader& reader, std::string_view key, std::vector<std::string>& field) {
    if (auto value = reader.textList(key)) field = *value;
}
void readInto(const KeyedReader& reader, std::string_view key, std::map<std::string, bool>& field) {
    if (auto value = reader.booleanMap(key)) field = *value;
}

std::string validTimeOr(const KeyedReader& reader, std::string_view key, const std::string& fallback) {
    std::string value = reader.text(key).value_or(fallback);
    return Settings::isValidHHMM(value) ? value : fallback;
}

std::vector<WebhookEntry> readWebhooks(const Node& value, const CodingPath& path) {
    const auto& items = platform::yaml::readSequence(value, path);
    std::vector<WebhookEntry> entries;
    for (std::size_t i = 0; i < items.size(); ++i) {
        entries.push_back(WebhookEntry::fromYAML(items[i], platform::yaml::indexPath(path, i)));
    }
    return entries;
}

std::vector<WatchTerm> readWatchTermRecords(const Node& value, const CodingPath& path) {
    const auto& items = platform::yaml::readSequence(value, path);
    std::vector<WatchTerm> terms;
    for (std::size_t i = 0; i < items.size(); ++i) {
        terms.push_back(WatchTerm::fromYAML(items[i], platform::yaml::indexPath(path, i)));
    }
    return terms;
}

// Earlier versions kept the terms as plain texts.
std::vector<WatchTerm> readLegacyWatchTerms(const Node& value, const CodingPath& path) {
    std::vector<WatchTerm> terms;
    for (const std::string& text : platform::yaml::readTextList(value, path)) {
        terms.push_back(WatchTerm{platform::identifiers::newUUIDString(), text, false, true, false, ""});
    }
    return terms;
}

// Never fails the record: what can be read in neither form reads as no
// terms, and is kept aside so that a save does not erase it.
void readKeywordWatch(const Node& value, Settings& settings) {
    const CodingPath path{"keyword_watch"};
    try {
        settings.keywordWatch = readWatchTermRecords(value, path);
        return;
    } catch (const DecodingError&) {
        // Not the current form; the legacy form is tried next.
    }
    try {
        settings.keywordWatch = readLegacyWatchTerms(value, path);
        return;
    } catch (const DecodingError&) {
        // Neither form: the value is kept aside unread below.
    }
    settings.keywordWatch.clear();
    settings.unreadableKeywordWatch.node = value;
}

void readTableLayouts(const Node& value, Settings& settings) {
    const CodingPath path{"table_layouts"};
    try {
        std::map<std::string, TableLayout> layouts;
        for (const auto& [name, layout] : platform::yaml::readMapping(value, path)) {
            layouts[name] = TableLayout::fromYAML(layout, platform::yaml::keyPath(path, name));
        }
        settings.tableLayouts = std::move(layouts);
    } catch (const DecodingError&) {
        settings.tableLayouts.clear();
        settings.unreadableTableLayouts.node = value;
    }
}

YouTubeLinkAction readLinkAction(const std::string& text, const CodingPath& path) {
    if (auto action = youTubeLinkActionFromRawValue(text)) return *action;
    throw DecodingError(DecodingError::Kind::dataCorrupted, path,
                        fmt::format("\"{}\" is not a link action (open_and_extract or queue_silently)", text));
}

std::chrono::system_clock::time_point readDate(const Node& value, const CodingPath& path) {
    std::string text = platform::yaml::readText(value, path);
    if (auto date = platform::yaml::parseTimestamp(text)) return *date;
    throw DecodingError(DecodingError::Kind::dataCorrupted, path, fmt::format("\"{}\" is not a date and time", text));
}

Node node(const std::string& value) { return Node::text(value); }
Node node(bool value) { return Node::boolean(value); }
Node node(std::int64_t value) { return Node::integer(value); }
Node node(double value) { return Node::real(value); }

Node node(const std::vector<std::string>& values) {
    Node sequence = Node::sequence();
    for (const std::string& value : values) sequence.append(Node::text(value));
    return sequence;
}

Node node(const std::map<std::string, bool>& values) {
    Node mapping = Node::mapping();
    for (const auto& [key, value] : values) mapping.set(key, Node::boolean(value));
    return mapping;
}

Node webhooksNode(const std::vector<WebhookEntry>& entries) {
    Node sequence = Node::sequence();
    for (const WebhookEntry& entry : entries) sequence.append(entry.toYAML());
    return sequence;
}

// An unreadable value from the file is written back while the list is
// still empty; once the user has made new terms, the new list is written.
Node keywordWatchNode(const Settings& settings) {
    if (settings.keywordWatch.empty() && settings.unreadableKeywordWatch.node) {
        return *settings.unreadableKeywordWatch.node;
    }
    Node sequence = Node::sequence();
    for (const WatchTerm& term : settings.keywordWatch) sequence.append(term.toYAML());
    return sequence;
}

Node tableLayoutsNode(const Settings& settings) {
    if (settings.tableLayouts.empty() && settings.unreadableTableLayouts.node) {
        return *settings.unreadableTableLayouts.node;
    }
    Node mapping = Node::mapping();
    for (const auto& [name, layout] : settings.tableLayouts) mapping.set(name, layout.toYAML());
    return mapping;
}

// An optional sign and decimal digits, nothing else, within 64 bits.
std::optional<std::int64_t> decimalInteger(std::string_view text) {
    std::string_view digits = text;
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    return platform::yaml::parseInteger(text);
}

std::optional<platform::unicode::Regex> makeTimePattern() {
    try {
        // [0-9] rather than \d, which also takes digits of other scripts.
        return platform::unicode::Regex("^([01][0-9]|2[0-3]):[0-5][0-9]$");
    } catch (const platform::unicode::RegexError&) {
        return std::nullopt;
    }
}

}  // namespace

Settings Settings::fromYAML(const Node& root) {
    KeyedReader reader(root, {});
    Settings settings;
    readInto(reader, "output_root", settings.outputRoot);
    readInto(reader, "daily_check_time", settings.dailyCheckTime);
    if (!isValidHHMM(settings.dailyCheckTime)) {
        throw DecodingError(DecodingError::Kind::dataCorrupted, reader.pathTo("daily_check_time"),
                            fmt::format("invalid HH:MM time: \"{}\"", settings.dailyCheckTime));
    }
    readInto(reader, "catch_up_missed", settings.catchUpMissed);
    readInto(reader, "update_check_enabled", settings.updateCheckEnabled);
    readInto(reader, "auto_start_queue", settings.autoStartQueue);
    readInto(reader, "auto_start_delay_seconds", settings.autoStartDelaySeconds);
    readInto(reader, "notify_on_success", settings.notifyOnSuccess);
    readInto(reader, "setup_completed", settings.setupCompleted);
    readInto(reader, "mp3_retention_days", settings.mp3RetentionDays);
    readInto(reader, "delete_mp3_after_transcribe", settings.deleteMp3AfterTranscribe);
    readInto(reader, "transcript_retention_days", settings.transcriptRetentionDays);
    readInto(reader, "bandwidth_limit_mbps", settings.bandwidthLimitMbps);
    readInto(reader, "load_level", settings.loadLevel);
    readInto(reader, "obsidian_vault_path", settings.obsidianVaultPath);
    readInto(reader, "obsidian_vault_name", settings.obsidianVaultName);
    readInto(reader, "export_root", settings.exportRoot);
    readInto(reader, "default_export_format", settings.defaultExportFormat);
    readInto(reader, "app_language", settings.appLanguage);
    readInto(reader, "whisper_model", settings.whisperModel);
    readInto(reader, "transcription_engine", settings.transcriptionEngine);
    readInto(reader, "fallback_engine", settings.fallbackEngine);
    readInto(reader, "proper_noun_correction", settings.properNounCorrection);
    readInto(reader, "qwen_model", settings.qwenModel);
    readInto(reader, "qwen_forced_align", settings.qwenForcedAlign);
    readInto(reader, "log_retention_days", settings.logRetentionDays);
    readInto(reader, "whisper_fast_mode", settings.whisperFastMode);
    readInto(reader, "rss_concurrency", settings.rssConcurrency);
    readInto(reader, "download_concurrency", settings.downloadConcurrency);
    readInto(reader, "download_concurrency_per_host", settings.downloadConcurrencyPerHost);
    readInto(reader, "use_etag_cache", settings.useEtagCache);
    readInto(reader, "library_scan_cache", settings.libraryScanCache);
    readInto(reader, "notify_mode", settings.notifyMode);
    readInto(reader, "knowledge_hub_root", settings.knowledgeHubRoot);
    readInto(reader, "github_repo", settings.githubRepo);
    readInto(reader, "save_srt", settings.saveSrt);
    readInto(reader, "save_txt", settings.saveTxt);
    readInto(reader, "save_html", settings.saveHtml);
    readInto(reader, "save_okf", settings.saveOkf);
    readInto(reader, "save_vtt", settings.saveVtt);
    readInto(reader, "save_csv", settings.saveCsv);
    readInto(reader, "sources_podcasts", settings.sourcesPodcasts);
    readInto(reader, "sources_youtube", settings.sourcesYoutube);
    readInto(reader, "ytdlp_last_self_update_at", settings.ytdlpLastSelfUpdateAt);
    readInto(reader, "youtube_default_transcript_source", settings.youtubeDefaultTranscriptSource);
    readInto(reader, "youtube_default_language", settings.youtubeDefaultLanguage);
    readInto(reader, "youtube_skip_shorts_default", settings.youtubeSkipShortsDefault);
    readInto(reader, "show_log_dock", settings.showLogDock);
    readInto(reader, "run_in_background", settings.runInBackground);
    readInto(reader, "auto_check_for_updates", settings.autoCheckForUpdates);
    readInto(reader, "hide_dock_icon_in_background", settings.hideDockIconInBackground);
    readInto(reader, "connectivity_monitor_enabled", settings.connectivityMonitorEnabled);
    readInto(reader, "auto_resume_failed_window_hours", settings.autoResumeFailedWindowHours);
    readInto(reader, "watch_folder_enabled", settings.watchFolderEnabled);
    readInto(reader, "watch_folder_root", settings.watchFolderRoot);
    readInto(reader, "watch_folder_post", settings.watchFolderPost);
    readInto(reader, "local_max_duration_hours", settings.localMaxDurationHours);
    readInto(reader, "event_retention_days", settings.eventRetentionDays);
    readInto(reader, "notify_events", settings.notifyEvents);
    readInto(reader, "notify_quiet_hours_enabled", settings.notifyQuietHoursEnabled);
    settings.notifyQuietHoursStart = validTimeOr(reader, "notify_quiet_hours_start", defaultNotifyQuietHoursStart);
    settings.notifyQuietHoursEnd = validTimeOr(reader, "notify_quiet_hours_end", defaultNotifyQuietHoursEnd);
    readInto(reader, "webhooks_enabled", settings.webhooksEnabled);
    if (const Node* value = reader.value("webhooks")) settings.webhooks = readWebhooks(*value, reader.pathTo("webhooks"));
    readInto(reader, "notion_enabled", settings.notionEnabled);
    readInto(reader, "notion_auto_push", settings.notionAutoPush);
    readInto(reader, "notion_database_id", settings.notionDatabaseId);
    readInto(reader, "queue_order", settings.queueOrder);
    readInto(reader, "backfill_order", settings.backfillOrder);
    readInto(reader, "default_min_duration_sec", settings.defaultMinDurationSec);
    readInto(reader, "default_max_duration_sec", settings.defaultMaxDurationSec);
    readInto(reader, "caption_fallback_mode", settings.captionFallbackMode);
    readInto(reader, "confidence_marking_enabled", settings.confidenceMarkingEnabled);
    readInto(reader, "confidence_threshold", settings.confidenceThreshold);
    readInto(reader, "processing_windows_enabled", settings.processingWindowsEnabled);
    readInto(reader, "processing_windows", settings.processingWindows);
    readInto(reader, "pause_on_battery", settings.pauseOnBattery);
    readInto(reader, "battery_load_level", settings.batteryLoadLevel);
    readInto(reader, "pause_queue_on_battery", settings.pauseQueueOnBattery);
    if (auto policy = reader.text("battery_policy")) {
        settings.batteryPolicy = *policy;
    } else if (reader.contains("pause_queue_on_battery") || reader.contains("pause_on_battery")) {
        settings.batteryPolicy = settings.pauseQueueOnBattery ? "finish_then_pause" : "normal";
    }
    readInto(reader, "battery_mode_behavior", settings.batteryModeBehavior);
    readInto(reader, "transcribe_concurrency", settings.transcribeConcurrency);
    readInto(reader, "whisper_metal_enabled", settings.whisperMetalEnabled);
    readInto(reader, "whisper_model_autopick", settings.whisperModelAutopick);
    readInto(reader, "diarization_enabled", settings.diarizationEnabled);
    readInto(reader, "diarization_model_dir", settings.diarizationModelDir);
    readInto(reader, "disk_guard_enabled", settings.diskGuardEnabled);
    readInto(reader, "disk_guard_min_free_gb", settings.diskGuardMinFreeGb);
    readInto(reader, "disk_warn_hud_gb", settings.diskWarnHudGb);
    readInto(reader, "disk_warn_modal_gb", settings.diskWarnModalGb);
    readInto(reader, "media_storage_cap_gb", settings.mediaStorageCapGb);
    readInto(reader, "media_storage_cap_enabled", settings.mediaStorageCapEnabled);
    readInto(reader, "sources_instagram", settings.sourcesInstagram);
    readInto(reader, "instagram_rate", settings.instagramRate);
    readInto(reader, "instagram_fetch_interval_minutes", settings.instagramFetchIntervalMinutes);
    readInto(reader, "ig_default_reels", settings.igDefaultReels);
    readInto(reader, "ig_default_posts", settings.igDefaultPosts);
    readInto(reader, "ig_default_stories", settings.igDefaultStories);
    readInto(reader, "instagram_stories_interval_minutes", settings.instagramStoriesIntervalMinutes);
    readInto(reader, "disclaimer_accepted_at", settings.disclaimerAcceptedAt);
    settings.hasCompletedFirstRun =
        reader.boolean("has_completed_first_run").value_or(!settings.disclaimerAcceptedAt.empty());
    readInto(reader, "disclaimer_version", settings.disclaimerVersion);
    readInto(reader, "daily_check_enabled", settings.dailyCheckEnabled);
    if (const Node* value = reader.value("keyword_watch")) readKeywordWatch(*value, settings);
    if (const Node* value = reader.value("table_layouts")) readTableLayouts(*value, settings);
    readInto(reader, "power_revert_policy", settings.powerRevertPolicy);
    readInto(reader, "default_startup_mode", settings.defaultStartupMode);
    readInto(reader, "power_revert_after_queue", settings.powerRevertAfterQueue);
    readInto(reader, "daily_summary", settings.dailySummary);
    readInto(reader, "open_on_last_used_tab", settings.openOnLastUsedTab);
    readInto(reader, "startup_tab", settings.startupTab);
    readInto(reader, "notify_media_types", settings.notifyMediaTypes);
    readInto(reader, "youtube_include_videos_default", settings.youtubeIncludeVideosDefault);
    readInto(reader, "forward_to_system", settings.forwardToSystem);
    readInto(reader, "show_shortcut_hints", settings.showShortcutHints);
    readInto(reader, "update_interval_weekly", settings.updateIntervalWeekly);
    readInto(reader, "auto_install_updates", settings.autoInstallUpdates);
    if (const Node* value = reader.value("update_remind_after")) {
        settings.updateRemindAfter = readDate(*value, reader.pathTo("update_remind_after"));
    }
    settings.skippedUpdateVersion = reader.text("skipped_update_version");
    readInto(reader, "youtube_copy_format", settings.youtubeCopyFormat);
    if (auto text = reader.text("youtube_link_action")) {
        settings.youtubeLinkAction = readLinkAction(*text, reader.pathTo("youtube_link_action"));
    }
    return settings;
}

Node Settings::toYAML() const {
    const Settings& settings = *this;
    Node root = Node::mapping();
    root.set("output_root", node(settings.outputRoot));
    root.set("daily_check_time", node(settings.dailyCheckTime));
    root.set("catch_up_missed", node(settings.catchUpMissed));
    root.set("update_check_enabled", node(settings.updateCheckEnabled));
    root.set("auto_start_queue", node(settings.autoStartQueue));
    root.set("auto_start_delay_seconds", node(settings.autoStartDelaySeconds));
    root.set("notify_on_success", node(settings.notifyOnSuccess));
    root.set("setup_completed", node(settings.setupCompleted));
    root.set("mp3_retention_days", node(settings.mp3RetentionDays));
    root.set("delete_mp3_after_transcribe", node(settings.deleteMp3AfterTranscribe));
    root.set("transcript_retention_days", node(settings.transcriptRetentionDays));
    root.set("bandwidth_limit_mbps", node(settings.bandwidthLimitMbps));
    root.set("load_level", node(settings.loadLevel));
    root.set("obsidian_vault_path", node(settings.obsidianVaultPath));
    root.set("obsidian_vault_name", node(settings.obsidianVaultName));
    root.set("export_root", node(settings.exportRoot));
    root.set("default_export_format", node(settings.defaultExportFormat));
    root.set("app_language", node(settings.appLanguage));
    root.set("whisper_model", node(settings.whisperModel));
    root.set("transcription_engine", node(settings.transcriptionEngine));
    root.set("fallback_engine", node(settings.fallbackEngine));
    root.set("proper_noun_correction", node(settings.properNounCorrection));
    root.set("qwen_model", node(settings.qwenModel));
    root.set("qwen_forced_align", node(settings.qwenForcedAlign));
    root.set("log_retention_days", node(settings.logRetentionDays));
    root.set("whisper_fast_mode", node(settings.whisperFastMode));
    root.set("rss_concurrency", node(settings.rssConcurrency));
    root.set("download_concurrency", node(settings.downloadConcurrency));
    root.set("download_concurrency_per_host", node(settings.downloadConcurrencyPerHost));
    root.set("use_etag_cache", node(settings.useEtagCache));
    root.set("library_scan_cache", node(settings.libraryScanCache));
    root.set("notify_mode", node(settings.notifyMode));
    root.set("knowledge_hub_root", node(settings.knowledgeHubRoot));
    root.set("github_repo", node(settings.githubRepo));
    root.set("save_srt", node(settings.saveSrt));
    root.set("save_txt", node(settings.saveTxt));
    root.set("save_html", node(settings.saveHtml));
    root.set("save_okf", node(settings.saveOkf));
    root.set("save_vtt", node(settings.saveVtt));
    root.set("save_csv", node(settings.saveCsv));
    root.set("sources_podcasts", node(settings.sourcesPodcasts));
    root.set("sources_youtube", node(settings.sourcesYoutube));
    root.set("ytdlp_last_self_update_at", node(settings.ytdlpLastSelfUpdateAt));
    root.set("youtube_default_transcript_source", node(settings.youtubeDefaultTranscriptSource));
    root.set("youtube_default_language", node(settings.youtubeDefaultLanguage));
    root.set("youtube_skip_shorts_default", node(settings.youtubeSkipShortsDefault));
    root.set("show_log_dock", node(settings.showLogDock));
    root.set("run_in_background", node(settings.runInBackground));
    root.set("auto_check_for_updates", node(settings.autoCheckForUpdates));
    root.set("has_completed_first_run", node(settings.hasCompletedFirstRun));
    root.set("hide_dock_icon_in_background", node(settings.hideDockIconInBackground));
    root.set("connectivity_monitor_enabled", node(settings.connectivityMonitorEnabled));
    root.set("auto_resume_failed_window_hours", node(settings.autoResumeFailedWindowHours));
    root.set("watch_folder_enabled", node(settings.watchFolderEnabled));
    root.set("watch_folder_root", node(settings.watchFolderRoot));
    root.set("watch_folder_post", node(settings.watchFolderPost));
    root.set("local_max_duration_hours", node(settings.localMaxDurationHours));
    root.set("event_retention_days", node(settings.eventRetentionDays));
    root.set("notify_events", node(settings.notifyEvents));
    root.set("notify_quiet_hours_enabled", node(settings.notifyQuietHoursEnabled));
    root.set("notify_quiet_hours_start", node(settings.notifyQuietHoursStart));
    root.set("notify_quiet_hours_end", node(settings.notifyQuietHoursEnd));
    root.set("webhooks_enabled", node(settings.webhooksEnabled));
    root.set("webhooks", webhooksNode(settings.webhooks));
    root.set("notion_enabled", node(settings.notionEnabled));
    root.set("notion_auto_push", node(settings.notionAutoPush));
    root.set("notion_database_id", node(settings.notionDatabaseId));
    root.set("queue_order", node(settings.queueOrder));
    root.set("backfill_order", node(settings.backfillOrder));
    root.set("default_min_duration_sec", node(settings.defaultMinDurationSec));
    root.set("default_max_duration_sec", node(settings.defaultMaxDurationSec));
    root.set("caption_fallback_mode", node(settings.captionFallbackMode));
    root.set("confidence_marking_enabled", node(settings.confidenceMarkingEnabled));
    root.set("confidence_threshold", node(settings.confidenceThreshold));
    root.set("processing_windows_enabled", node(settings.processingWindowsEnabled));
    root.set("processing_windows", node(settings.processingWindows));
    root.set("pause_on_battery", node(settings.pauseOnBattery));
    root.set("battery_load_level", node(settings.batteryLoadLevel));
    root.set("pause_queue_on_battery", node(settings.pauseQueueOnBattery));
    root.set("battery_policy", node(settings.batteryPolicy));
    root.set("battery_mode_behavior", node(settings.batteryModeBehavior));
    root.set("transcribe_concurrency", node(settings.transcribeConcurrency));
    root.set("whisper_metal_enabled", node(settings.whisperMetalEnabled));
    root.set("whisper_model_autopick", node(settings.whisperModelAutopick));
    root.set("diarization_enabled", node(settings.diarizationEnabled));
    root.set("diarization_model_dir", node(settings.diarizationModelDir));
    root.set("disk_guard_enabled", node(settings.diskGuardEnabled));
    root.set("disk_guard_min_free_gb", node(settings.diskGuardMinFreeGb));
    root.set("disk_warn_hud_gb", node(settings.diskWarnHudGb));
    root.set("disk_warn_modal_gb", node(settings.diskWarnModalGb));
    root.set("media_storage_cap_gb", node(settings.mediaStorageCapGb));
    root.set("media_storage_cap_enabled", node(settings.mediaStorageCapEnabled));
    root.set("sources_instagram", node(settings.sourcesInstagram));
    root.set("instagram_rate", node(settings.instagramRate));
    root.set("ig_default_reels", node(settings.igDefaultReels));
    root.set("ig_default_posts", node(settings.igDefaultPosts));
    root.set("ig_default_stories", node(settings.igDefaultStories));
    root.set("instagram_stories_interval_minutes", node(settings.instagramStoriesIntervalMinutes));
    root.set("disclaimer_accepted_at", node(settings.disclaimerAcceptedAt));
    root.set("disclaimer_version", node(settings.disclaimerVersion));
    root.set("daily_check_enabled", node(settings.dailyCheckEnabled));
    root.set("keyword_watch", keywordWatchNode(settings));
    root.set("table_layouts", tableLayoutsNode(settings));
    root.set("power_revert_policy", node(settings.powerRevertPolicy));
    root.set("default_startup_mode", node(settings.defaultStartupMode));
    root.set("power_revert_after_queue", node(settings.powerRevertAfterQueue));
    root.set("daily_summary", node(settings.dailySummary));
    root.set("open_on_last_used_tab", node(settings.openOnLastUsedTab));
    root.set("startup_tab", node(settings.startupTab));
    root.set("instagram_fetch_interval_minutes", node(settings.instagramFetchIntervalMinutes));
    root.set("notify_media_types", node(settings.notifyMediaTypes));
    root.set("youtube_include_videos_default", node(settings.youtubeIncludeVideosDefault));
    root.set("forward_to_system", node(settings.forwardToSystem));
    root.set("show_shortcut_hints", node(settings.showShortcutHints));
    root.set("update_interval_weekly", node(settings.updateIntervalWeekly));
    root.set("auto_install_updates", node(settings.autoInstallUpdates));
    if (settings.updateRemindAfter) {
        root.set("update_remind_after", Node::plainText(platform::yaml::formatTimestamp(*settings.updateRemindAfter)));
    }
    if (settings.skippedUpdateVersion) root.set("skipped_update_version", Node::text(*settings.skippedUpdateVersion));
    root.set("youtube_copy_format", node(settings.youtubeCopyFormat));
    root.set("youtube_link_action", Node::text(std::string(rawValue(settings.youtubeLinkAction))));
    return root;
}

std::string Settings::migratingLoadLevel(std::string_view text) {
    std::optional<Node> root = platform::yaml::parse(text);
    if (!root || !root->isMapping() || root->contains("load_level")) return std::string(text);
    const Node* legacy = root->find("parallel_transcribe");
    if (legacy == nullptr || !legacy->isScalar()) return std::string(text);
    auto parallel = decimalInteger(legacy->scalarText());
    if (!parallel) return std::string(text);
    root->set("load_level", Node::scalar(*parallel >= 2 ? "full" : "balanced"));
    return platform::yaml::emit(*root);
}

bool Settings::isValidHHMM(std::string_view text) {
    static const std::optional<platform::unicode::Regex> pattern = makeTimePattern();
    return pattern && pattern->matchesWhole(text);
}

Settings Settings::applyingBackfillSetupCompleted() const {
    Settings copy = *this;
    if (copy.setupCompleted) return copy;
    bool untouched = copy.outputRoot == kLegacyOutputRoot && copy.obsidianVaultPath.empty() &&
                     copy.knowledgeHubRoot.empty();
    if (!untouched) copy.setupCompleted = true;
    return copy;
}

}  // namespace quillary
