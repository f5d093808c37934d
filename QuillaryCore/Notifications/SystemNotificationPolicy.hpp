#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "QuillaryCore/Notifications/NotifKindKey.hpp"

namespace quillary::SystemNotificationPolicy {

// Kinds that report success rather than a problem.
bool isSuccessKind(NotifKindKey kind);
bool defaultForward(NotifKindKey kind);
// The per-kind switch: an override by raw value, else the default.
bool shouldForward(NotifKindKey kind, const std::map<std::string, bool>& overrides);

struct ForwardingSettings {
    std::map<std::string, bool> overrides;  // forward_to_system
    bool notifyOnSuccess = true;
    std::vector<std::string> notifyMediaTypes;
    bool quietHoursEnabled = false;
    std::string quietStart;
    std::string quietEnd;
};

// Whether an in-app notification is also posted to the desktop.
bool shouldForwardToSystem(NotifKindKey kind, const ForwardingSettings& settings,
                           const std::optional<std::string>& mediaType, std::chrono::system_clock::time_point now);

// Minutes after midnight of an "H:M" text, or none.
std::optional<int> minutesOfDay(const std::string& text);
// Start minute inside, end minute outside; a period may run over midnight.
bool isWithinQuietHours(std::chrono::system_clock::time_point now, const std::string& start, const std::string& end);

}  // namespace quillary::SystemNotificationPolicy
