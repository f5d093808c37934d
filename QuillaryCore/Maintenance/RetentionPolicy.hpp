#pragma once

#include <optional>
#include <string>

namespace quillary::RetentionPolicy {

// Days to keep a show's downloaded media, or none to keep it. A negative
// show override defers to the global settings; 0 keeps the show's media.
std::optional<int> effectiveMediaRetentionDays(int showOverride, int globalDays, bool globalDeleteAfterTranscribe);

bool shouldDeleteMp3(const std::string& status, const std::optional<std::string>& completedAtISO, bool hasLocalFile,
                     bool deleteAfterTranscribe, int retentionDays, const std::string& nowISO);

// Events older than this time text are pruned ("…T12:00:00.000Z" form).
std::optional<std::string> eventCutoffISO(const std::string& nowISO, int retentionDays);

}  // namespace quillary::RetentionPolicy
