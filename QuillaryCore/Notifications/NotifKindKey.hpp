#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "QuillaryCore/Notifications/TriageBucket.hpp"

namespace quillary {

// The kinds of in-app notification, stored by raw value (the case name).
enum class NotifKindKey {
    accountSuspended,
    accountReauth,
    keywordHit,
    runFinished,
    backfillDone,
    failure,
    newEpisode,
    dailySummary,
    skippedNoSpeech,
    modelReady,
    storageWarning,
    mediaEvicted,
};

const std::array<NotifKindKey, 12>& allNotifKinds();
std::string_view rawValue(NotifKindKey kind);
// Exactly the twelve case names, letter case included.
std::optional<NotifKindKey> notifKindFromRawValue(std::string_view text);

TriageBucket baseTriageBucket(NotifKindKey kind);
// A resolved entry is done whatever its kind.
TriageBucket triageBucket(NotifKindKey kind, bool isResolved);

}  // namespace quillary
