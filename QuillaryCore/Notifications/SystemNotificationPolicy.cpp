#include "QuillaryCore/Notifications/SystemNotificationPolicy.hpp"

#include <algorithm>
#include <charconv>
#include <ctime>

#include "QuillaryCore/Diagnostics/Log.hpp"

namespace quillary::SystemNotificationPolicy {
namespace {

constexpr const char* kComponent = "SystemNotif";

std::string kindText(NotifKindKey kind) { return std::string(rawValue(kind)); }

std::optional<int> wholeNumber(const std::string& piece) {
    std::size_t digitsFrom = (piece[0] == '+' || piece[0] == '-') ? 1 : 0;
    if (digitsFrom == piece.size()) return std::nullopt;
    for (std::size_t i = digitsFrom; i < piece.size(); ++i) {
        if (piece[i] < '0' || piece[i] > '9') return std::nullopt;
    }
    int value = 0;
    const char* first = piece.data() + (piece[0] == '+' ? 1 : 0);
    auto [end, error] = std::from_chars(first, piece.data() + piece.size(), value);
    if (error != std::errc() || end != piece.data() + piece.size()) return std::nullopt;
    return value;
}

std::vector<std::string> nonEmptyPieces(const std::string& text) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t colon = text.find(':', start);
        if (colon == std::string::npos) colon = text.size();
        if (colon > start) pieces.push_back(text.substr(start, colon - start));
        start = colon + 1;
    }
    return pieces;
}

int localMinuteOfDay(std::chrono::system_clock::time_point now) {
    const std::time_t time = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&time, &local);
    return local.tm_hour * 60 + local.tm_min;
}

}  // namespace

bool isSuccessKind(NotifKindKey kind) { return kind == NotifKindKey::newEpisode || kind == NotifKindKey::runFinished; }

bool defaultForward(NotifKindKey kind) {
    return kind == NotifKindKey::dailySummary || kind == NotifKindKey::modelReady ||
           kind == NotifKindKey::storageWarning || kind == NotifKindKey::mediaEvicted;
}

bool shouldForward(NotifKindKey kind, const std::map<std::string, bool>& overrides) {
    auto found = overrides.find(kindText(kind));
    const bool forward = found != overrides.end() ? found->second : defaultForward(kind);
    Log::debug(kComponent,
               found != overrides.end() ? "SystemNotificationPolicy: per-kind override"
                                        : "SystemNotificationPolicy: using default",
               {{"kind", kindText(kind)}, {"forward", forward ? "true" : "false"}});
    return forward;
}

bool shouldForwardToSystem(NotifKindKey kind, const ForwardingSettings& settings,
                           const std::optional<std::string>& mediaType, std::chrono::system_clock::time_point now) {
    if (!shouldForward(kind, settings.overrides)) return false;
    if (!settings.notifyOnSuccess && isSuccessKind(kind)) {
        Log::debug(kComponent, "SystemNotificationPolicy: suppressed by on-success", {{"kind", kindText(kind)}});
        return false;
    }
    const auto& types = settings.notifyMediaTypes;
    if (mediaType && std::find(types.begin(), types.end(), *mediaType) == types.end()) {
        Log::debug(kComponent, "SystemNotificationPolicy: suppressed by media-type filter",
                   {{"kind", kindText(kind)}, {"mediaType", *mediaType}});
        return false;
    }
    if (settings.quietHoursEnabled && isWithinQuietHours(now, settings.quietStart, settings.quietEnd)) {
        Log::debug(kComponent, "SystemNotificationPolicy: suppressed by quiet hours",
                   {{"kind", kindText(kind)}, {"start", settings.quietStart}, {"end", settings.quietEnd}});
        return false;
    }
    return true;
}

std::optional<int> minutesOfDay(const std::string& text) {
    const std::vector<std::string> pieces = nonEmptyPieces(text);
    if (pieces.size() != 2) return std::nullopt;
    auto hour = wholeNumber(pieces[0]);
    auto minute = wholeNumber(pieces[1]);
    if (!hour || !minute || *hour < 0 || *hour > 23 || *minute < 0 || *minute > 59) return std::nullopt;
    return *hour * 60 + *minute;
}

bool isWithinQuietHours(std::chrono::system_clock::time_point now, const std::string& start, const std::string& end) {
    auto from = minutesOfDay(start);
    auto to = minutesOfDay(end);
    if (!from || !to || *from == *to) return false;
    const int current = localMinuteOfDay(now);
    if (*from < *to) return *from <= current && current < *to;
    return current >= *from || current < *to;
}

}  // namespace quillary::SystemNotificationPolicy
