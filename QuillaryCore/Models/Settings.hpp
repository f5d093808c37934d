#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/YAML/Node.hpp"
#include "QuillaryCore/Models/WatchTerm.hpp"
#include "QuillaryCore/Models/WebhookEntry.hpp"
#include "QuillaryCore/Models/YouTubeLinkAction.hpp"
#include "QuillaryCore/Tables/TableLayout.hpp"

namespace quillary {

// A value of settings.yaml that could not be read as its field. It is kept
// so that saving the record writes it back rather than destroying what the
// user had; it is no part of the record's value, so equality ignores it.
struct UnreadableValue {
    std::optional<platform::yaml::Node> node;

    bool operator==(const UnreadableValue&) const { return true; }
};

// Every user setting, one field per snake_case key of settings.yaml (the
// field is the key in lower camel case). A record made with `Settings{}` is
// the configuration of a fresh installation; designated initialisers set the
// fields that differ. The fields follow the initialiser's order.
struct Settings {
    static inline const std::string defaultOutputRoot{"~/Documents/transcripts - quillary"};
    static inline const std::string defaultDailyCheckTime{"09:00"};
    static constexpr bool defaultCatchUpMissed = true;
    static constexpr bool defaultUpdateCheckEnabled = true;
    static constexpr bool defaultAutoStartQueue = true;
    static constexpr std::int64_t defaultAutoStartDelaySeconds = 5;
    static constexpr bool defaultNotifyOnSuccess = true;
    static constexpr bool defaultSetupCompleted = false;
    static constexpr std::int64_t defaultMp3RetentionDays = 7;
    static constexpr bool defaultDeleteMp3AfterTranscribe = true;
    static constexpr std::int64_t defaultTranscriptRetentionDays = 0;
    static constexpr std::int64_t defaultBandwidthLimitMbps = 0;
    static inline const std::string defaultLoadLevel{"balanced"};
    static inline const std::string defaultObsidianVaultPath{""};
    static inline const std::string defaultObsidianVaultName{"knowledge-hub"};
    static inline const std::string defaultExportRoot{"~/Documents/transcripts - quillary"};
    static inline const std::string defaultDefaultExportFormat{"md"};
    static inline const std::string defaultAppLanguage{"system"};
    static inline const std::string defaultWhisperModel{"large-v3-turbo"};
    static inline const std::string defaultTranscriptionEngine{"auto"};
    static inline const std::string defaultFallbackEngine{"whisper"};
    static inline const std::string defaultProperNounCorrection{"conservative"};
    static inline const std::string defaultQwenModel{"1.7B-8bit"};
    static constexpr bool defaultQwenForcedAlign = true;
    static constexpr std::int64_t defaultLogRetentionDays = 90;
    static constexpr bool defaultWhisperFastMode = false;
    static constexpr std::int64_t defaultRssConcurrency = 8;
    static constexpr std::int64_t defaultDownloadConcurrency = 4;
    static constexpr std::int64_t defaultDownloadConcurrencyPerHost = 2;
    static constexpr bool defaultUseEtagCache = true;
    static constexpr bool defaultLibraryScanCache = true;
    static inline const std::string defaultNotifyMode{"per_episode"};
    static inline const std::string defaultKnowledgeHubRoot{""};
    static inline const std::string defaultGithubRepo{"quillary/quillary"};
    static constexpr bool defaultSaveSrt = true;
    static constexpr bool defaultSaveTxt = false;
    static constexpr bool defaultSaveHtml = false;
    static constexpr bool defaultSaveOkf = false;
    static constexpr bool defaultSaveVtt = false;
    static constexpr bool defaultSaveCsv = false;
    static constexpr bool defaultSourcesPodcasts = true;
    static constexpr bool defaultSourcesYoutube = true;
    static inline const std::string defaultYtdlpLastSelfUpdateAt{""};
    static inline const std::string defaultYoutubeDefaultTranscriptSource{"captions"};
    static inline const std::string defaultYoutubeDefaultLanguage{"de"};
    static constexpr bool defaultYoutubeSkipShortsDefault = true;
    static constexpr bool defaultShowLogDock = false;
    static constexpr bool defaultRunInBackground = true;
    static constexpr bool defaultAutoCheckForUpdates = true;
    static constexpr bool defaultHasCompletedFirstRun = false;
    static constexpr bool defaultHideDockIconInBackground = false;
    static constexpr bool defaultConnectivityMonitorEnabled = true;
    static constexpr std::int64_t defaultAutoResumeFailedWindowHours = 24;
    static constexpr bool defaultWatchFolderEnabled = false;
    static inline const std::string defaultWatchFolderRoot{"~/Quillary/to-be-transcribed"};
    static inline const std::string defaultWatchFolderPost{"keep"};
    static constexpr std::int64_t defaultLocalMaxDurationHours = 4;
    static constexpr std::int64_t defaultEventRetentionDays = 90;
    static inline const std::map<std::string, bool> defaultNotifyEvents{{"episode.transcribed", true}, {"run.finished", true}, {"episode.failed", true}};
    static constexpr bool defaultNotifyQuietHoursEnabled = true;
    static inline const std::string defaultNotifyQuietHoursStart{"22:00"};
    static inline const std::string defaultNotifyQuietHoursEnd{"08:00"};
    static constexpr bool defaultWebhooksEnabled = false;
    static inline const std::vector<WebhookEntry> defaultWebhooks{};
    static constexpr bool defaultNotionEnabled = false;
    static constexpr bool defaultNotionAutoPush = false;
    static inline const std::string defaultNotionDatabaseId{""};
    static inline const std::string defaultQueueOrder{"oldest_first"};
    static inline const std::string defaultBackfillOrder{"newest_first"};
    static constexpr std::int64_t defaultDefaultMinDurationSec = 0;
    static constexpr std::int64_t defaultDefaultMaxDurationSec = 0;
    static inline const std::string defaultCaptionFallbackMode{"manual_whisper"};
    static constexpr bool defaultConfidenceMarkingEnabled = true;
    static constexpr double defaultConfidenceThreshold = 0.5;
    static constexpr bool defaultProcessingWindowsEnabled = false;
    static inline const std::vector<std::string> defaultProcessingWindows{};
    static constexpr bool defaultPauseOnBattery = false;
    static inline const std::string defaultBatteryLoadLevel{"quiet"};
    static constexpr bool defaultPauseQueueOnBattery = false;
    static inline const std::string defaultBatteryPolicy{"finish_then_pause"};
    static inline const std::string defaultBatteryModeBehavior{"to_background"};
    static constexpr std::int64_t defaultTranscribeConcurrency = 1;
    static constexpr bool defaultWhisperMetalEnabled = true;
    static constexpr bool defaultWhisperModelAutopick = false;
    static constexpr bool defaultDiarizationEnabled = true;
    static inline const std::string defaultDiarizationModelDir{""};
    static constexpr bool defaultDiskGuardEnabled = true;
    static constexpr std::int64_t defaultDiskGuardMinFreeGb = 5;
    static constexpr std::int64_t defaultDiskWarnHudGb = 5;
    static constexpr std::int64_t defaultDiskWarnModalGb = 2;
    static constexpr std::int64_t defaultMediaStorageCapGb = 10;
    static constexpr bool defaultMediaStorageCapEnabled = true;
    static constexpr bool defaultSourcesInstagram = false;
    static inline const std::string defaultInstagramRate{"normal"};
    static constexpr std::int64_t defaultInstagramFetchIntervalMinutes = 360;
    static constexpr bool defaultIgDefaultReels = true;
    static constexpr bool defaultIgDefaultPosts = true;
    static constexpr bool defaultIgDefaultStories = true;
    static constexpr std::int64_t defaultInstagramStoriesIntervalMinutes = 360;
    static inline const std::string defaultDisclaimerAcceptedAt{""};
    static inline const std::string defaultDisclaimerVersion{""};
    static constexpr bool defaultDailyCheckEnabled = true;
    static inline const std::vector<std::string> defaultNotifyMediaTypes{"podcast", "youtube", "instagram"};
    static constexpr bool defaultYoutubeIncludeVideosDefault = true;
    static inline const std::vector<WatchTerm> defaultKeywordWatch{};
    static inline const std::map<std::string, TableLayout> defaultTableLayouts{};
    static inline const std::string defaultPowerRevertPolicy{"after24h"};
    static inline const std::string defaultDefaultStartupMode{"background"};
    static constexpr bool defaultPowerRevertAfterQueue = true;
    static constexpr bool defaultDailySummary = true;
    static constexpr bool defaultOpenOnLastUsedTab = true;
    static inline const std::string defaultStartupTab{"Shows"};
    static inline const std::map<std::string, bool> defaultForwardToSystem{};
    static constexpr bool defaultShowShortcutHints = true;
    static constexpr bool defaultUpdateIntervalWeekly = false;
    static constexpr bool defaultAutoInstallUpdates = true;
    static inline const std::optional<std::chrono::system_clock::time_point> defaultUpdateRemindAfter{std::nullopt};
    static inline const std::optional<std::string> defaultSkippedUpdateVersion{std::nullopt};
    static inline const std::string defaultYoutubeCopyFormat{"txt"};
    static constexpr YouTubeLinkAction defaultYoutubeLinkAction = YouTubeLinkAction::openAndExtract;

    std::string outputRoot = defaultOutputRoot;
    std::string dailyCheckTime = defaultDailyCheckTime;
    bool catchUpMissed = defaultCatchUpMissed;
    bool updateCheckEnabled = defaultUpdateCheckEnabled;
    bool autoStartQueue = defaultAutoStartQueue;
    std::int64_t autoStartDelaySeconds = defaultAutoStartDelaySeconds;
    bool notifyOnSuccess = defaultNotifyOnSuccess;
    bool setupCompleted = defaultSetupCompleted;
    std::int64_t mp3RetentionDays = defaultMp3RetentionDays;
    bool deleteMp3AfterTranscribe = defaultDeleteMp3AfterTranscribe;
    std::int64_t transcriptRetentionDays = defaultTranscriptRetentionDays;
    std::int64_t bandwidthLimitMbps = defaultBandwidthLimitMbps;
    std::string loadLevel = defaultLoadLevel;
    std::string obsidianVaultPath = defaultObsidianVaultPath;
    std::string obsidianVaultName = defaultObsidianVaultName;
    std::string exportRoot = defaultExportRoot;
    std::string defaultExportFormat = defaultDefaultExportFormat;
    std::string appLanguage = defaultAppLanguage;
    std::string whisperModel = defaultWhisperModel;
    std::string transcriptionEngine = defaultTranscriptionEngine;
    std::string fallbackEngine = defaultFallbackEngine;
    std::string properNounCorrection = defaultProperNounCorrection;
    std::string qwenModel = defaultQwenModel;
    bool qwenForcedAlign = defaultQwenForcedAlign;
    std::int64_t logRetentionDays = defaultLogRetentionDays;
    bool whisperFastMode = defaultWhisperFastMode;
    std::int64_t rssConcurrency = defaultRssConcurrency;
    std::int64_t downloadConcurrency = defaultDownloadConcurrency;
    std::int64_t downloadConcurrencyPerHost = defaultDownloadConcurrencyPerHost;
    bool useEtagCache = defaultUseEtagCache;
    bool libraryScanCache = defaultLibraryScanCache;
    std::string notifyMode = defaultNotifyMode;
    std::string knowledgeHubRoot = defaultKnowledgeHubRoot;
    std::string githubRepo = defaultGithubRepo;
    bool saveSrt = defaultSaveSrt;
    bool saveTxt = defaultSaveTxt;
    bool saveHtml = defaultSaveHtml;
    bool saveOkf = defaultSaveOkf;
    bool saveVtt = defaultSaveVtt;
    bool saveCsv = defaultSaveCsv;
    bool sourcesPodcasts = defaultSourcesPodcasts;
    bool sourcesYoutube = defaultSourcesYoutube;
    std::string ytdlpLastSelfUpdateAt = defaultYtdlpLastSelfUpdateAt;
    std::string youtubeDefaultTranscriptSource = defaultYoutubeDefaultTranscriptSource;
    std::string youtubeDefaultLanguage = defaultYoutubeDefaultLanguage;
    bool youtubeSkipShortsDefault = defaultYoutubeSkipShortsDefault;
    bool showLogDock = defaultShowLogDock;
    bool runInBackground = defaultRunInBackground;
    bool autoCheckForUpdates = defaultAutoCheckForUpdates;
    bool hasCompletedFirstRun = defaultHasCompletedFirstRun;
    bool hideDockIconInBackground = defaultHideDockIconInBackground;
    bool connectivityMonitorEnabled = defaultConnectivityMonitorEnabled;
    std::int64_t autoResumeFailedWindowHours = defaultAutoResumeFailedWindowHours;
    bool watchFolderEnabled = defaultWatchFolderEnabled;
    std::string watchFolderRoot = defaultWatchFolderRoot;
    std::string watchFolderPost = defaultWatchFolderPost;
    std::int64_t localMaxDurationHours = defaultLocalMaxDurationHours;
    std::int64_t eventRetentionDays = defaultEventRetentionDays;
    std::map<std::string, bool> notifyEvents = defaultNotifyEvents;
    bool notifyQuietHoursEnabled = defaultNotifyQuietHoursEnabled;
    std::string notifyQuietHoursStart = defaultNotifyQuietHoursStart;
    std::string notifyQuietHoursEnd = defaultNotifyQuietHoursEnd;
    bool webhooksEnabled = defaultWebhooksEnabled;
    std::vector<WebhookEntry> webhooks = defaultWebhooks;
    bool notionEnabled = defaultNotionEnabled;
    bool notionAutoPush = defaultNotionAutoPush;
    std::string notionDatabaseId = defaultNotionDatabaseId;
    std::string queueOrder = defaultQueueOrder;
    std::string backfillOrder = defaultBackfillOrder;
    std::int64_t defaultMinDurationSec = defaultDefaultMinDurationSec;
    std::int64_t defaultMaxDurationSec = defaultDefaultMaxDurationSec;
    std::string captionFallbackMode = defaultCaptionFallbackMode;
    bool confidenceMarkingEnabled = defaultConfidenceMarkingEnabled;
    double confidenceThreshold = defaultConfidenceThreshold;
    bool processingWindowsEnabled = defaultProcessingWindowsEnabled;
    std::vector<std::string> processingWindows = defaultProcessingWindows;
    bool pauseOnBattery = defaultPauseOnBattery;
    std::string batteryLoadLevel = defaultBatteryLoadLevel;
    bool pauseQueueOnBattery = defaultPauseQueueOnBattery;
    std::string batteryPolicy = defaultBatteryPolicy;
    std::string batteryModeBehavior = defaultBatteryModeBehavior;
    std::int64_t transcribeConcurrency = defaultTranscribeConcurrency;
    bool whisperMetalEnabled = defaultWhisperMetalEnabled;
    bool whisperModelAutopick = defaultWhisperModelAutopick;
    bool diarizationEnabled = defaultDiarizationEnabled;
    std::string diarizationModelDir = defaultDiarizationModelDir;
    bool diskGuardEnabled = defaultDiskGuardEnabled;
    std::int64_t diskGuardMinFreeGb = defaultDiskGuardMinFreeGb;
    std::int64_t diskWarnHudGb = defaultDiskWarnHudGb;
    std::int64_t diskWarnModalGb = defaultDiskWarnModalGb;
    std::int64_t mediaStorageCapGb = defaultMediaStorageCapGb;
    bool mediaStorageCapEnabled = defaultMediaStorageCapEnabled;
    bool sourcesInstagram = defaultSourcesInstagram;
    std::string instagramRate = defaultInstagramRate;
    std::int64_t instagramFetchIntervalMinutes = defaultInstagramFetchIntervalMinutes;
    bool igDefaultReels = defaultIgDefaultReels;
    bool igDefaultPosts = defaultIgDefaultPosts;
    bool igDefaultStories = defaultIgDefaultStories;
    std::int64_t instagramStoriesIntervalMinutes = defaultInstagramStoriesIntervalMinutes;
    std::string disclaimerAcceptedAt = defaultDisclaimerAcceptedAt;
    std::string disclaimerVersion = defaultDisclaimerVersion;
    bool dailyCheckEnabled = defaultDailyCheckEnabled;
    std::vector<std::string> notifyMediaTypes = defaultNotifyMediaTypes;
    bool youtubeIncludeVideosDefault = defaultYoutubeIncludeVideosDefault;
    std::vector<WatchTerm> keywordWatch = defaultKeywordWatch;
    std::map<std::string, TableLayout> tableLayouts = defaultTableLayouts;
    std::string powerRevertPolicy = defaultPowerRevertPolicy;
    std::string defaultStartupMode = defaultDefaultStartupMode;
    bool powerRevertAfterQueue = defaultPowerRevertAfterQueue;
    bool dailySummary = defaultDailySummary;
    bool openOnLastUsedTab = defaultOpenOnLastUsedTab;
    std::string startupTab = defaultStartupTab;
    std::map<std::string, bool> forwardToSystem = defaultForwardToSystem;
    bool showShortcutHints = defaultShowShortcutHints;
    bool updateIntervalWeekly = defaultUpdateIntervalWeekly;
    bool autoInstallUpdates = defaultAutoInstallUpdates;
    std::optional<std::chrono::system_clock::time_point> updateRemindAfter = defaultUpdateRemindAfter;
    std::optional<std::string> skippedUpdateVersion = defaultSkippedUpdateVersion;
    std::string youtubeCopyFormat = defaultYoutubeCopyFormat;
    YouTubeLinkAction youtubeLinkAction = defaultYoutubeLinkAction;

    // What the file held for these two lists when it could not be read.
    UnreadableValue unreadableKeywordWatch{};
    UnreadableValue unreadableTableLayouts{};

    // Decodes the mapping of settings.yaml: lenient per key (missing or null
    // keys take their defaults, unknown keys are ignored), strict per value
    // (a wrongly typed value throws platform::yaml::DecodingError and no
    // record results). Throws DecodingError (data corrupted) for a
    // `daily_check_time` that is not "HH:MM".
    static Settings fromYAML(const platform::yaml::Node& root);
    // All keys in the file's order; `update_remind_after` and
    // `skipped_update_version` only when set.
    platform::yaml::Node toYAML() const;
    // The JSON form of export bundles: the keys and values of settings.yaml,
    // except `update_remind_after`, a number of seconds since
    // 2001-01-01T00:00:00Z. Decoding is `fromYAML`'s, so it throws
    // platform::yaml::DecodingError as that does.
    nlohmann::ordered_json toJSON() const;
    static Settings fromJSON(const nlohmann::json& json);

    // The text of settings.yaml with the legacy `parallel_transcribe` turned
    // into a `load_level` when the file has none. Throws
    // platform::yaml::YAMLError for text that is not YAML.
    static std::string migratingLoadLevel(std::string_view text);

    // Two digits 00–23, a colon, two digits 00–59, nothing else.
    static bool isValidHHMM(std::string_view text);

    // A copy with `setupCompleted` set when the output folder, the Obsidian
    // vault or the knowledge hub has been configured.
    Settings applyingBackfillSetupCompleted() const;

    bool operator==(const Settings&) const = default;
};

}  // namespace quillary
