#include "QuillaryCore/Notifications/NotificationRecord.hpp"

namespace quillary {
namespace {

using platform::sqlite::Row;
using platform::sqlite::toValue;
using platform::sqlite::Value;

std::optional<std::string> textIfPresent(const Row& row, const char* column) {
    return row.has(column) ? row.optionalText(column) : std::nullopt;
}

}  // namespace

NotificationRecord NotificationRecord::fromRow(const Row& row) {
    NotificationRecord record;
    record.id = row.text("id");
    record.kind = row.text("kind");
    record.title = row.text("title");
    record.detail = row.text("detail");
    record.timestamp = row.text("timestamp");
    record.isUnread = row.integer("isUnread") != 0;
    record.actionLabel = textIfPresent(row, "actionLabel");
    record.createdAt = row.real("createdAt");
    record.episodeGuid = textIfPresent(row, "episodeGuid");
    record.showSlug = textIfPresent(row, "showSlug");
    record.isResolved = row.has("isResolved") && row.optionalInteger("isResolved").value_or(0) != 0;
    return record;
}

std::vector<std::pair<std::string, Value>> NotificationRecord::columnMap() const {
    return {
        {"id", Value(id)},
        {"kind", Value(kind)},
        {"title", Value(title)},
        {"detail", Value(detail)},
        {"timestamp", Value(timestamp)},
        {"isUnread", Value(std::int64_t{isUnread ? 1 : 0})},
        {"actionLabel", toValue(actionLabel)},
        {"createdAt", Value(createdAt)},
        {"episodeGuid", toValue(episodeGuid)},
        {"showSlug", toValue(showSlug)},
        {"isResolved", Value(std::int64_t{isResolved ? 1 : 0})},
    };
}

}  // namespace quillary
