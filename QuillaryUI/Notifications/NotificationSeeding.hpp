#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillary::ui {

// A new episode to announce in the notification centre.
struct NewEpisodeSeedItem {
    std::string guid;
    std::string episodeTitle;
    std::string showTitle;
    std::string showSlug;
    bool operator==(const NewEpisodeSeedItem&) const = default;
};

// A show whose refresh failed, for a "failure" notification.
struct RefreshFailureSeedItem {
    std::string slug;
    std::string showTitle;
    std::string shortError;
    std::string message;
    bool operator==(const RefreshFailureSeedItem&) const = default;

    // By the first keyword of the lower-cased description: "Timed out",
    // "Network error", "Rate limited", "Access denied", "Feed not found",
    // "Secure-connection error", "Unreadable feed", else "Feed unreachable".
    static std::string shortReason(std::string_view description);
};

// What the coordinators hand the in-app notification store; each item with
// a new id becomes one notification. Called on the interface thread.
class NotificationSeeding {
public:
    virtual ~NotificationSeeding() = default;
    virtual void seedNewEpisodes(const std::vector<NewEpisodeSeedItem>& items) = 0;
    virtual void seedFromRefreshFailures(const std::vector<RefreshFailureSeedItem>& items) = 0;
};

}  // namespace quillary::ui
