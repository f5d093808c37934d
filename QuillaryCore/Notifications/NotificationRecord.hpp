#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/SQLite/Row.hpp"
#include "Platform/SQLite/Value.hpp"

namespace quillary {

// One entry of the in-app notification centre; a row of `notification`,
// whose column names are these field names.
struct NotificationRecord {
    std::string id;
    std::string kind;
    std::string title;
    std::string detail;
    std::string timestamp;
    bool isUnread = true;
    std::optional<std::string> actionLabel;
    double createdAt = 0;
    std::optional<std::string> episodeGuid;
    std::optional<std::string> showSlug;
    bool isResolved = false;

    // Rows from before the later columns existed read them as absent.
    static NotificationRecord fromRow(const platform::sqlite::Row& row);
    std::vector<std::pair<std::string, platform::sqlite::Value>> columnMap() const;

    bool operator==(const NotificationRecord&) const = default;
};

}  // namespace quillary
