#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "QuillaryCore/Events/Event.hpp"
#include "QuillaryCore/State/LibraryDatabase.hpp"

namespace quillary {

// The stored event log, table `events`.
class EventRepository {
public:
    explicit EventRepository(LibraryDatabase database) : database_(std::move(database)) {}

    // Stores one event stamped now; publishes nothing.
    void appendEvent(std::string_view type, const std::optional<std::string>& showSlug,
                     const std::optional<std::string>& guid, const std::string& payloadJSON);
    // Deletes events older than the cut-off (text order); returns how many.
    std::int64_t pruneEvents(const std::optional<std::string>& olderThanISO);

    // Stores the event stamped now inside the caller's transaction, so that it
    // lands together with the change it reports.
    static void insert(platform::sqlite::Connection& db, const Event& event);

private:
    platform::sqlite::DatabaseQueue& queue() const { return database_.queue(); }

    LibraryDatabase database_;
};

}  // namespace quillary
