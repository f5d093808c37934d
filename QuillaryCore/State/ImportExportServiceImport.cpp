// The import preview and the two import writers.
#include <algorithm>
#include <functional>
#include <map>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "Platform/Files/FileIO.hpp"
#include "Platform/Identifiers/UUID.hpp"
#include "QuillaryCore/State/ImportExportService.hpp"
#include "QuillaryCore/State/SettingsStore.hpp"
#include "QuillaryCore/State/WatchlistFileCoordinator.hpp"
#include "QuillaryCore/State/WatchlistStore.hpp"

namespace quillary {
namespace {

namespace fs = std::filesystem;

std::string rendered(const std::string& value) { return value; }
std::string rendered(bool value) { return value ? "true" : "false"; }
std::string rendered(std::int64_t value) { return std::to_string(value); }

std::string rendered(const std::vector<WatchTerm>& terms) {
    std::vector<std::string> texts;
    for (const WatchTerm& term : terms) texts.push_back(term.term);
    return fmt::format("{}", fmt::join(texts, ", "));
}

std::string rendered(const std::vector<WebhookEntry>& webhooks) {
    std::vector<std::string> targets;
    for (const WebhookEntry& webhook : webhooks) targets.push_back(webhook.target);
    return fmt::format("{}", fmt::join(targets, ", "));
}

// Secrets never travel in a bundle and never come from one, so a difference
// in them alone is no change to show.
bool sameIgnoringSecrets(const std::vector<WebhookEntry>& left, const std::vector<WebhookEntry>& right) {
    return std::equal(left.begin(), left.end(), right.begin(), right.end(),
                      [](WebhookEntry a, WebhookEntry b) {
                          a.secret.clear();
                          b.secret.clear();
                          return a == b;
                      });
}

struct ComparedField {
    const char* id;
    const char* label;
    std::function<bool(const Settings&, const Settings&)> same;
    std::function<std::string(const Settings&)> render;
};

template <typename Value>
ComparedField field(const char* id, const char* label, Value Settings::*member) {
    return ComparedField{id, label, [member](const Settings& a, const Settings& b) { return a.*member == b.*member; },
                         [member](const Settings& settings) { return rendered(settings.*member); }};
}

ComparedField webhooksField() {
    return ComparedField{"webhooks", "Webhooks",
                         [](const Settings& a, const Settings& b) { return sameIgnoringSecrets(a.webhooks, b.webhooks); },
                         [](const Settings& settings) { return rendered(settings.webhooks); }};
}

const std::vector<ComparedField>& comparedFields() {
    static const std::vector<ComparedField> fields{
        field("outputRoot", "Output folder", &Settings::outputRoot),
        field("exportRoot", "Export root", &Settings::exportRoot),
        field("obsidianVaultPath", "Obsidian vault path", &Settings::obsidianVaultPath),
        field("obsidianVaultName", "Obsidian vault name", &Settings::obsidianVaultName),
        field("knowledgeHubRoot", "Knowledge hub root", &Settings::knowledgeHubRoot),
        field("saveSrt", "Save SRT", &Settings::saveSrt),
        field("mp3RetentionDays", "MP3 retention days", &Settings::mp3RetentionDays),
        field("deleteMp3AfterTranscribe", "Delete MP3 after transcribe", &Settings::deleteMp3AfterTranscribe),
        field("transcriptRetentionDays", "Transcript retention days", &Settings::transcriptRetentionDays),
        field("defaultStartupMode", "Startup mode", &Settings::defaultStartupMode),
        field("powerRevertPolicy", "Power revert policy", &Settings::powerRevertPolicy),
        field("loadLevel", "Load level", &Settings::loadLevel),
        field("whisperModel", "Whisper model", &Settings::whisperModel),
        field("whisperFastMode", "Whisper fast mode", &Settings::whisperFastMode),
        field("whisperMetalEnabled", "Whisper Metal", &Settings::whisperMetalEnabled),
        field("whisperModelAutopick", "Whisper autopick", &Settings::whisperModelAutopick),
        field("transcribeConcurrency", "Transcribe concurrency", &Settings::transcribeConcurrency),
        field("diarizationEnabled", "Diarization", &Settings::diarizationEnabled),
        field("diarizationModelDir", "Diarization model dir", &Settings::diarizationModelDir),
        field("sourcesPodcasts", "Podcasts", &Settings::sourcesPodcasts),
        field("sourcesYoutube", "YouTube", &Settings::sourcesYoutube),
        field("youtubeIncludeVideosDefault", "Default: Videos", &Settings::youtubeIncludeVideosDefault),
        field("youtubeSkipShortsDefault", "Default: Shorts", &Settings::youtubeSkipShortsDefault),
        field("youtubeDefaultTranscriptSource", "Transcript source", &Settings::youtubeDefaultTranscriptSource),
        field("youtubeDefaultLanguage", "Default language", &Settings::youtubeDefaultLanguage),
        field("sourcesInstagram", "Instagram", &Settings::sourcesInstagram),
        field("instagramFetchIntervalMinutes", "Instagram fetch interval (min)", &Settings::instagramFetchIntervalMinutes),
        field("instagramStoriesIntervalMinutes", "Instagram stories interval (min)",
              &Settings::instagramStoriesIntervalMinutes),
        field("igDefaultReels", "IG default reels", &Settings::igDefaultReels),
        field("igDefaultPosts", "IG default posts", &Settings::igDefaultPosts),
        field("igDefaultStories", "IG default stories", &Settings::igDefaultStories),
        field("dailyCheckEnabled", "Daily check", &Settings::dailyCheckEnabled),
        field("dailyCheckTime", "Daily check time", &Settings::dailyCheckTime),
        field("catchUpMissed", "Catch up missed", &Settings::catchUpMissed),
        field("autoStartQueue", "Auto-start queue", &Settings::autoStartQueue),
        field("autoStartDelaySeconds", "Auto-start delay (s)", &Settings::autoStartDelaySeconds),
        field("dailySummary", "Daily summary", &Settings::dailySummary),
        field("watchFolderEnabled", "Folder watch", &Settings::watchFolderEnabled),
        field("watchFolderRoot", "Watch folder path", &Settings::watchFolderRoot),
        field("watchFolderPost", "Watch folder post", &Settings::watchFolderPost),
        field("notifyOnSuccess", "Notify on success", &Settings::notifyOnSuccess),
        field("notifyMode", "Notify mode", &Settings::notifyMode),
        field("notifyQuietHoursEnabled", "Quiet hours", &Settings::notifyQuietHoursEnabled),
        field("notifyQuietHoursStart", "Quiet hours start", &Settings::notifyQuietHoursStart),
        field("notifyQuietHoursEnd", "Quiet hours end", &Settings::notifyQuietHoursEnd),
        field("keywordWatch", "Keyword watch", &Settings::keywordWatch),
        webhooksField(),
        field("notionDatabaseId", "Notion database id", &Settings::notionDatabaseId),
        field("bandwidthLimitMbps", "Bandwidth limit (Mbps)", &Settings::bandwidthLimitMbps),
        field("rssConcurrency", "RSS concurrency", &Settings::rssConcurrency),
        field("downloadConcurrency", "Download concurrency", &Settings::downloadConcurrency),
        field("diskGuardEnabled", "Disk guard", &Settings::diskGuardEnabled),
        field("diskGuardMinFreeGb", "Disk guard min free (GB)", &Settings::diskGuardMinFreeGb),
        field("diskWarnHudGb", "Low-disk HUD threshold (GB)", &Settings::diskWarnHudGb),
        field("diskWarnModalGb", "Low-disk modal threshold (GB)", &Settings::diskWarnModalGb),
    };
    return fields;
}

// One show per slug: the last show of a slug, at the place of its first,
// which is what a merge into an empty list gives.
std::vector<Show> lastShowOfEachSlug(const std::vector<Show>& shows) {
    return ImportExportService::mergeSubscriptions(Watchlist{shows}, Watchlist{}).shows;
}

std::map<std::string, const Show*> bySlug(const std::vector<Show>& shows) {
    std::map<std::string, const Show*> index;
    for (const Show& show : shows) index.emplace(show.slug, &show);
    return index;
}

int rank(ShowDiffStatus status) { return static_cast<int>(status); }

Watchlist reslugged(const Watchlist& imported) {
    Watchlist result = imported;
    for (Show& show : result.shows) show.slug = WatchlistStore::slugify(show.slug);
    return result;
}

}  // namespace

std::vector<SettingsFieldDiff> ImportExportService::diffSettings(const Settings& imported, const Settings& current) {
    std::vector<SettingsFieldDiff> rows;
    for (const ComparedField& compared : comparedFields()) {
        if (compared.same(current, imported)) continue;
        rows.push_back(SettingsFieldDiff{compared.id, compared.label, compared.render(current), compared.render(imported)});
    }
    return rows;
}

std::vector<ShowDiff> ImportExportService::diffSubscriptions(const Watchlist& imported, const Watchlist& current) {
    const std::vector<Show> importedShows = lastShowOfEachSlug(imported.shows);
    const std::vector<Show> currentShows = lastShowOfEachSlug(current.shows);
    const auto importedBySlug = bySlug(importedShows);
    const auto currentBySlug = bySlug(currentShows);

    std::vector<ShowDiff> rows;
    for (const Show& show : importedShows) {
        auto found = currentBySlug.find(show.slug);
        ShowDiffStatus status = found == currentBySlug.end() ? ShowDiffStatus::added
                                : *found->second == show     ? ShowDiffStatus::unchanged
                                                             : ShowDiffStatus::changed;
        rows.emplace_back(show.slug, show.title, status);
    }
    for (const Show& show : currentShows) {
        if (!importedBySlug.contains(show.slug)) rows.emplace_back(show.slug, show.title, ShowDiffStatus::removed);
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const ShowDiff& a, const ShowDiff& b) { return rank(a.status) < rank(b.status); });
    return rows;
}

Watchlist ImportExportService::mergeSubscriptions(const Watchlist& imported, const Watchlist& current) {
    Watchlist merged = current;
    for (const Show& show : imported.shows) {
        auto same = std::find_if(merged.shows.begin(), merged.shows.end(),
                                 [&](const Show& existing) { return existing.slug == show.slug; });
        if (same != merged.shows.end()) {
            *same = show;
        } else {
            merged.shows.push_back(show);
        }
    }
    return merged;
}

// Imported secrets would stand in settings.yaml in the clear; they belong in
// the keyring, so the user enters them again on this machine.
void ImportExportService::applySettings(const Settings& settings, const fs::path& url) {
    platform::files::createFolders(url.parent_path());
    const std::string text = SettingsStore::yamlString(
        withoutWebhookSecrets(settings, "ImportExport: dropped webhook secrets from import"));
    const fs::path temporary = url.parent_path() / (platform::identifiers::newUUIDString() + ".tmp");
    try {
        platform::files::writeFile(temporary, text);
        platform::files::replaceFile(url, temporary);
    } catch (...) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw;
    }
}

void ImportExportService::applySubscriptions(const Watchlist& imported, SubscriptionImportMode mode,
                                             const Watchlist& current, const fs::path& url) {
    const Watchlist normalised = reslugged(imported);
    const bool overwrite = mode == SubscriptionImportMode::overwrite;
    const Watchlist result = mergeSubscriptions(normalised, overwrite ? Watchlist{} : current);
    auto body = [&](const Watchlist&) { return WatchlistChange<bool>{result, true}; };
    if (overwrite) {
        WatchlistFileCoordinator::performAllowingShrink<bool>(url, body);
    } else {
        WatchlistFileCoordinator::perform<bool>(url, body);
    }
}

}  // namespace quillary
