#include "QuillaryCore/State/EventRepository.hpp"

namespace quillary {
namespace {

using platform::sqlite::Connection;
using platform::sqlite::toValue;
using platform::sqlite::Value;

void insertStampedNow(Connection& db, std::string_view type, const std::optional<std::string>& showSlug,
                      const std::optional<std::string>& guid, const std::string& payloadJSON) {
    db.execute("INSERT INTO events (ts, type, show_slug, guid, payload_json) VALUES (?, ?, ?, ?, ?)",
               {Value(Event::nowISO()), Value(std::string(type)), toValue(showSlug), toValue(guid),
                Value(payloadJSON)});
}

}  // namespace

void EventRepository::appendEvent(std::string_view type, const std::optional<std::string>& showSlug,
                                  const std::optional<std::string>& guid, const std::string& payloadJSON) {
    queue().write([&](Connection& db) { insertStampedNow(db, type, showSlug, guid, payloadJSON); });
}

void EventRepository::insert(Connection& db, const Event& event) {
    insertStampedNow(db, event.type, event.showSlug, event.guid, event.payloadJSONString());
}

std::int64_t EventRepository::pruneEvents(const std::optional<std::string>& olderThanISO) {
    if (!olderThanISO || olderThanISO->empty()) return 0;
    return queue().write([&](Connection& db) -> std::int64_t {
        return db.execute("DELETE FROM events WHERE ts < ?", {Value(*olderThanISO)});
    });
}

}  // namespace quillary
