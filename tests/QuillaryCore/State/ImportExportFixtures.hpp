#pragma once

#include <chrono>
#include <string>

#include "QuillaryCore/Models/Settings.hpp"
#include "QuillaryCore/Models/Show.hpp"

// Records the export and import tests share.
namespace importexportfixtures {

using namespace quillary;

// Every field of the record set to a value other than its default.
inline Settings everyFieldOffDefault() {
    Settings s;
    s.outputRoot = "changed outputRoot";
    s.dailyCheckTime = "06:45";
    s.catchUpMissed = !Settings::defaultCatchUpMissed;
    s.updateCheckEnabled = !Settings::defaultUpdateCheckEnabled;
    s.autoStartQueue = !Settings::defaultAutoStartQueue;
    s.autoStartDelaySeconds = Settings::defaultAutoStartDelaySeconds + 3;
    s.notifyOnSuccess = !Settings::defaultNotifyOnSuccess;
    s.setupCompleted = !Settings::defaultSetupCompleted;
    s.mp3RetentionDays = Settings::defaultMp3RetentionDays + 3;
    s.deleteMp3AfterTranscribe = !Settings::defaultDeleteMp3AfterTranscribe;
    s.transcriptRetentionDays = Settings::defaultTranscriptRetentionDays + 3;
    s.bandwidthLimitMbps = Settings::defaultBandwidthLimitMbps + 3;
    s.loadLevel = "changed loadLevel";
    s.obsidianVaultPath = "changed obsidianVaultPath";
    s.obsidianVaultName = "changed obsidianVaultName";
    s.exportRoot = "changed exportRoot";
    s.defaultExportFormat = "changed defaultExportFormat";
    s.appLanguage = "changed appLanguage";
    s.whisperModel = "changed whisperModel";
    s.transcriptionEngine = "changed transcriptionEngine";
    s.fallbackEngine = "changed fallbackEngine";
    s.properNounCorrection = "changed properNounCorrection";
    s.qwenModel = "changed qwenModel";
    s.qwenForcedAlign = !Settings::defaultQwenForcedAlign;
    s.logRetentionDays = Settings::defaultLogRetentionDays + 3;
    s.whisperFastMode = !Settings::defaultWhisperFastMode;
    s.rssConcurrency = Settings::defaultRssConcurrency + 3;
    s.downloadConcurrency = Settings::defaultDownloadConcurrency + 3;
    s.downloadConcurrencyPerHost = Settings::defaultDownloadConcurrencyPerHost + 3;
    s.useEtagCache = !Settings::defaultUseEtagCache;
    s.libraryScanCache = !Settings::defaultLibraryScanCache;
    s.notifyMode = "changed notifyMode";
    s.knowledgeHubRoot = "changed knowledgeHubRoot";
    s.githubRepo = "changed githubRepo";
    s.saveSrt = !Settings::defaultSaveSrt;
    s.saveTxt = !Settings::defaultSaveTxt;
    s.saveHtml = !Settings::defaultSaveHtml;
    s.saveOkf = !Settings::defaultSaveOkf;
    s.saveVtt = !Settings::defaultSaveVtt;
    s.saveCsv = !Settings::defaultSaveCsv;
    s.sourcesPodcasts = !Settings::defaultSourcesPodcasts;
    s.sourcesYoutube = !Settings::defaultSourcesYoutube;
    s.ytdlpLastSelfUpdateAt = "changed ytdlpLastSelfUpdateAt";
    s.youtubeDefaultTranscriptSource = "changed youtubeDefaultTranscriptSource";
    s.youtubeDefaultLanguage = "changed youtubeDefaultLanguage";
    s.youtubeSkipShortsDefault = !Settings::defaultYoutubeSkipShortsDefault;
    s.showLogDock = !Settings::defaultShowLogDock;
    s.runInBackground = !Settings::defaultRunInBackground;
    s.autoCheckForUpdates = !Settings::defaultAutoCheckForUpdates;
    s.hasCompletedFirstRun = !Settings::defaultHasCompletedFirstRun;
    s.hideDockIconInBackground = !Settings::defaultHideDockIconInBackground;
    s.connectivityMonitorEnabled = !Settings::defaultConnectivityMonitorEnabled;
    s.autoResumeFailedWindowHours = Settings::defaultAutoResumeFailedWindowHours + 3;
    s.watchFolderEnabled = !Settings::defaultWatchFolderEnabled;
    s.watchFolderRoot = "changed watchFolderRoot";
    s.watchFolderPost = "changed watchFolderPost";
    s.localMaxDurationHours = Settings::defaultLocalMaxDurationHours + 3;
    s.eventRetentionDays = Settings::defaultEventRetentionDays + 3;
    s.notifyEvents = {{"episode.failed", false}, {"queue.disk_full", true}};
    s.notifyQuietHoursEnabled = !Settings::defaultNotifyQuietHoursEnabled;
    s.notifyQuietHoursStart = "21:30";
    s.notifyQuietHoursEnd = "07:15";
    s.webhooksEnabled = !Settings::defaultWebhooksEnabled;
    s.webhooks = {WebhookEntry{{"episode.transcribed"}, "http", "https://hooks.example/a", false, "hook-a", "", "slack"}};
    s.notionEnabled = !Settings::defaultNotionEnabled;
    s.notionAutoPush = !Settings::defaultNotionAutoPush;
    s.notionDatabaseId = "changed notionDatabaseId";
    s.queueOrder = "changed queueOrder";
    s.backfillOrder = "changed backfillOrder";
    s.defaultMinDurationSec = Settings::defaultDefaultMinDurationSec + 3;
    s.defaultMaxDurationSec = Settings::defaultDefaultMaxDurationSec + 3;
    s.captionFallbackMode = "changed captionFallbackMode";
    s.confidenceMarkingEnabled = !Settings::defaultConfidenceMarkingEnabled;
    s.confidenceThreshold = 0.75;
    s.processingWindowsEnabled = !Settings::defaultProcessingWindowsEnabled;
    s.processingWindows = {"01:00-05:00", "22:00-23:30"};
    s.pauseOnBattery = !Settings::defaultPauseOnBattery;
    s.batteryLoadLevel = "changed batteryLoadLevel";
    s.pauseQueueOnBattery = !Settings::defaultPauseQueueOnBattery;
    s.batteryPolicy = "changed batteryPolicy";
    s.batteryModeBehavior = "changed batteryModeBehavior";
    s.transcribeConcurrency = Settings::defaultTranscribeConcurrency + 3;
    s.whisperMetalEnabled = !Settings::defaultWhisperMetalEnabled;
    s.whisperModelAutopick = !Settings::defaultWhisperModelAutopick;
    s.diarizationEnabled = !Settings::defaultDiarizationEnabled;
    s.diarizationModelDir = "changed diarizationModelDir";
    s.diskGuardEnabled = !Settings::defaultDiskGuardEnabled;
    s.diskGuardMinFreeGb = Settings::defaultDiskGuardMinFreeGb + 3;
    s.diskWarnHudGb = Settings::defaultDiskWarnHudGb + 3;
    s.diskWarnModalGb = Settings::defaultDiskWarnModalGb + 3;
    s.mediaStorageCapGb = Settings::defaultMediaStorageCapGb + 3;
    s.mediaStorageCapEnabled = !Settings::defaultMediaStorageCapEnabled;
    s.sourcesInstagram = !Settings::defaultSourcesInstagram;
    s.instagramRate = "changed instagramRate";
    s.instagramFetchIntervalMinutes = Settings::defaultInstagramFetchIntervalMinutes + 3;
    s.igDefaultReels = !Settings::defaultIgDefaultReels;
    s.igDefaultPosts = !Settings::defaultIgDefaultPosts;
    s.igDefaultStories = !Settings::defaultIgDefaultStories;
    s.instagramStoriesIntervalMinutes = Settings::defaultInstagramStoriesIntervalMinutes + 3;
    s.disclaimerAcceptedAt = "changed disclaimerAcceptedAt";
    s.disclaimerVersion = "changed disclaimerVersion";
    s.dailyCheckEnabled = !Settings::defaultDailyCheckEnabled;
    s.notifyMediaTypes = {"instagram"};
    s.youtubeIncludeVideosDefault = !Settings::defaultYoutubeIncludeVideosDefault;
    s.keywordWatch = {WatchTerm{"term-1", "東京", true, false, true, "2024-05-01T12:34:56Z"}};
    s.tableLayouts = {{"queue", TableLayout{{ColumnState{"title", false, 120.5, 2}, ColumnState{"show", true, 80.0, 1}},
                                            SortState{"title", false}, std::string("{\"density\":\"compact\"}")}}};
    s.powerRevertPolicy = "changed powerRevertPolicy";
    s.defaultStartupMode = "changed defaultStartupMode";
    s.powerRevertAfterQueue = !Settings::defaultPowerRevertAfterQueue;
    s.dailySummary = !Settings::defaultDailySummary;
    s.openOnLastUsedTab = !Settings::defaultOpenOnLastUsedTab;
    s.startupTab = "changed startupTab";
    s.forwardToSystem = {{"episode.failed", true}};
    s.showShortcutHints = !Settings::defaultShowShortcutHints;
    s.updateIntervalWeekly = !Settings::defaultUpdateIntervalWeekly;
    s.autoInstallUpdates = !Settings::defaultAutoInstallUpdates;
    s.updateRemindAfter = std::chrono::system_clock::time_point{std::chrono::milliseconds{1740821400750}};
    s.skippedUpdateVersion = "2.0.1";
    s.youtubeCopyFormat = "changed youtubeCopyFormat";
    s.youtubeLinkAction = YouTubeLinkAction::queueSilently;
    return s;
}

inline Show show(const std::string& slug, const std::string& title, const std::string& artwork = "") {
    Show show;
    show.slug = slug;
    show.title = title;
    show.rss = "https://feeds.example/" + slug;
    show.artworkUrl = artwork;
    return show;
}

}  // namespace importexportfixtures
