#include "QuillaryCore/Maintenance/RetentionPolicy.hpp"

#include <chrono>

#include "QuillaryCore/Models/EpisodeStatus.hpp"
#include "QuillaryCore/Text/TimeText.hpp"

namespace quillary::RetentionPolicy {
namespace {

constexpr double kSecondsPerDay = 86400;

}  // namespace

std::optional<int> effectiveMediaRetentionDays(int showOverride, int globalDays, bool globalDeleteAfterTranscribe) {
    if (showOverride == 0) return std::nullopt;
    if (showOverride > 0) return showOverride;
    if (globalDeleteAfterTranscribe) return 0;
    if (globalDays > 0) return globalDays;
    return std::nullopt;
}

bool shouldDeleteMp3(const std::string& status, const std::optional<std::string>& completedAtISO, bool hasLocalFile,
                     bool deleteAfterTranscribe, int retentionDays, const std::string& nowISO) {
    if (!hasLocalFile || episodeStatusFromRawValue(status) != EpisodeStatus::done) return false;
    if (deleteAfterTranscribe) return true;
    if (retentionDays < 1) return false;
    auto completed = TimeText::parse(completedAtISO.value_or(""));
    auto now = TimeText::parse(nowISO);
    if (!completed || !now) return false;
    const double ageDays = std::chrono::duration<double>(*now - *completed).count() / kSecondsPerDay;
    return ageDays >= retentionDays;
}

std::optional<std::string> eventCutoffISO(const std::string& nowISO, int retentionDays) {
    if (retentionDays < 1) return std::nullopt;
    auto now = TimeText::parse(nowISO);
    if (!now) return std::nullopt;
    return TimeText::utcMilliseconds(*now - std::chrono::seconds(static_cast<long long>(retentionDays) * 86400));
}

}  // namespace quillary::RetentionPolicy
