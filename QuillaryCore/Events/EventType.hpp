#pragma once

#include <string_view>

// The event type names: a family word, a dot and a snake_case name.
namespace quillary::EventType {

inline constexpr std::string_view episodeDiscovered = "episode.discovered";
inline constexpr std::string_view episodeDownloadStarted = "episode.download_started";
inline constexpr std::string_view episodeDownloaded = "episode.downloaded";
inline constexpr std::string_view episodeTranscribeStarted = "episode.transcribe_started";
inline constexpr std::string_view episodeTranscribed = "episode.transcribed";
inline constexpr std::string_view episodeFailed = "episode.failed";
inline constexpr std::string_view episodeSkipped = "episode.skipped";
inline constexpr std::string_view episodeDeferred = "episode.deferred";
inline constexpr std::string_view runStarted = "run.started";
inline constexpr std::string_view runFinished = "run.finished";
inline constexpr std::string_view queueSized = "queue.sized";
inline constexpr std::string_view queuePaused = "queue.paused";
inline constexpr std::string_view queueResumed = "queue.resumed";
inline constexpr std::string_view queueDiskFull = "queue.disk_full";
inline constexpr std::string_view queueUpNextAdded = "queue.upnext_added";
inline constexpr std::string_view queueUpNextRemoved = "queue.upnext_removed";
inline constexpr std::string_view queueUpNextReordered = "queue.upnext_reordered";
inline constexpr std::string_view feedChecked = "feed.checked";
inline constexpr std::string_view feedUnchanged = "feed.unchanged";
inline constexpr std::string_view feedError = "feed.error";
inline constexpr std::string_view showAdded = "show.added";
inline constexpr std::string_view showRemoved = "show.removed";
inline constexpr std::string_view showEnabled = "show.enabled";
inline constexpr std::string_view showDisabled = "show.disabled";
inline constexpr std::string_view settingsChanged = "settings.changed";
inline constexpr std::string_view episodeProgress = "episode.progress";
inline constexpr std::string_view keywordMatch = "keyword.match";

}  // namespace quillary::EventType
