#include "QuillaryCore/Notifications/NotifKindKey.hpp"

namespace quillary {

const std::array<NotifKindKey, 12>& allNotifKinds() {
    static const std::array<NotifKindKey, 12> kinds = {
        NotifKindKey::accountSuspended, NotifKindKey::accountReauth, NotifKindKey::keywordHit,
        NotifKindKey::runFinished,      NotifKindKey::backfillDone,  NotifKindKey::failure,
        NotifKindKey::newEpisode,       NotifKindKey::dailySummary,  NotifKindKey::skippedNoSpeech,
        NotifKindKey::modelReady,       NotifKindKey::storageWarning, NotifKindKey::mediaEvicted,
    };
    return kinds;
}

std::string_view rawValue(NotifKindKey kind) {
    switch (kind) {
        case NotifKindKey::accountSuspended: return "accountSuspended";
        case NotifKindKey::accountReauth: return "accountReauth";
        case NotifKindKey::keywordHit: return "keywordHit";
        case NotifKindKey::runFinished: return "runFinished";
        case NotifKindKey::backfillDone: return "backfillDone";
        case NotifKindKey::failure: return "failure";
        case NotifKindKey::newEpisode: return "newEpisode";
        case NotifKindKey::dailySummary: return "dailySummary";
        case NotifKindKey::skippedNoSpeech: return "skippedNoSpeech";
        case NotifKindKey::modelReady: return "modelReady";
        case NotifKindKey::storageWarning: return "storageWarning";
        case NotifKindKey::mediaEvicted: return "mediaEvicted";
    }
    return "failure";
}

std::optional<NotifKindKey> notifKindFromRawValue(std::string_view text) {
    for (NotifKindKey kind : allNotifKinds()) {
        if (rawValue(kind) == text) return kind;
    }
    return std::nullopt;
}

TriageBucket baseTriageBucket(NotifKindKey kind) {
    switch (kind) {
        case NotifKindKey::accountSuspended:
        case NotifKindKey::accountReauth:
        case NotifKindKey::failure:
        case NotifKindKey::skippedNoSpeech: return TriageBucket::needsAction;
        case NotifKindKey::keywordHit:
        case NotifKindKey::newEpisode: return TriageBucket::newItems;
        default: return TriageBucket::done;
    }
}

TriageBucket triageBucket(NotifKindKey kind, bool isResolved) {
    return isResolved ? TriageBucket::done : baseTriageBucket(kind);
}

}  // namespace quillary
