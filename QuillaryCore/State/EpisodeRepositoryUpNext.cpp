// The up-next list: pending episodes with a priority above 0, in priority order.
#include <algorithm>

#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Diagnostics/LogRedaction.hpp"
#include "QuillaryCore/Events/EventType.hpp"
#include "QuillaryCore/Models/EpisodeStatus.hpp"
#include "QuillaryCore/Models/UpNextRanker.hpp"
#include "QuillaryCore/State/EpisodeRepository.hpp"

namespace quillary {
namespace {

using platform::sqlite::Connection;
using platform::sqlite::Row;
using platform::sqlite::Value;

constexpr const char* kComponent = "Pipeline";

std::vector<std::string> readUpNext(Connection& db) {
    std::vector<std::string> guids;
    for (const Row& row :
         db.query("SELECT guid FROM episodes WHERE status = 'pending' AND priority > 0 ORDER BY priority DESC")) {
        guids.push_back(row.text("guid"));
    }
    return guids;
}

// Marks the eligible guids pending and returns them in the order given.
std::vector<std::string> takeEligible(Connection& db, const std::vector<std::string>& guids) {
    std::vector<std::string> moved;
    for (const std::string& guid : guids) {
        auto row = db.queryOne("SELECT status FROM episodes WHERE guid = ?", {Value(guid)});
        if (!row) continue;
        const auto status = episodeStatusFromRawValue(row->text("status"));
        if (status != EpisodeStatus::pending && status != EpisodeStatus::deferred) continue;
        db.execute("UPDATE episodes SET status = 'pending' WHERE guid = ?", {Value(guid)});
        moved.push_back(guid);
    }
    return moved;
}

std::vector<std::string> arrange(std::vector<std::string> current, const std::vector<std::string>& moved,
                                 UpNextPosition position) {
    std::erase_if(current,
                  [&](const std::string& guid) { return std::find(moved.begin(), moved.end(), guid) != moved.end(); });
    if (position == UpNextPosition::top) {
        current.insert(current.begin(), moved.begin(), moved.end());
    } else {
        current.insert(current.end(), moved.begin(), moved.end());
    }
    return current;
}

const char* positionText(UpNextPosition position) { return position == UpNextPosition::top ? "top" : "bottom"; }

}  // namespace

std::vector<std::string> EpisodeRepository::upNextGuidsOrdered() {
    return queue().read([](Connection& db) { return readUpNext(db); });
}

void EpisodeRepository::reorderUpNext(const std::vector<std::string>& orderedGuids) {
    const auto ranks = UpNextRanker::rank(static_cast<std::int64_t>(orderedGuids.size()));
    queue().write([&](Connection& db) {
        for (std::size_t i = 0; i < orderedGuids.size(); ++i) {
            db.execute("UPDATE episodes SET priority = ? WHERE guid = ? AND status = 'pending'",
                       {Value(ranks[i]), Value(orderedGuids[i])});
        }
    });
    Log::info(kComponent, "UpNext: reorder", {{"count", std::to_string(orderedGuids.size())}});
    appendUpNextAuditEvent(EventType::queueUpNextReordered, orderedGuids, {});
}

void EpisodeRepository::moveToUpNext(const std::vector<std::string>& guids, UpNextPosition position) {
    const std::vector<std::string> moved = queue().write([&](Connection& db) {
        std::vector<std::string> taken = takeEligible(db, guids);
        if (taken.empty()) return taken;
        const std::vector<std::string> list = arrange(readUpNext(db), taken, position);
        const auto ranks = UpNextRanker::rank(static_cast<std::int64_t>(list.size()));
        for (std::size_t i = 0; i < list.size(); ++i) {
            db.execute("UPDATE episodes SET priority = ? WHERE guid = ?", {Value(ranks[i]), Value(list[i])});
        }
        return taken;
    });
    Log::info(kComponent, "UpNext: add", {{"count", std::to_string(guids.size())}, {"pos", positionText(position)}});
    appendUpNextAuditEvent(EventType::queueUpNextAdded, moved, {{"position", positionText(position)}});
}

void EpisodeRepository::removeFromUpNext(const std::vector<std::string>& guids) {
    const std::vector<std::string> removed = queue().write([&](Connection& db) {
        std::vector<std::string> wasUpNext;
        for (const std::string& guid : guids) {
            auto row = db.queryOne(
                "SELECT COUNT(*) AS n FROM episodes WHERE guid = ? AND status = 'pending' "
                "AND priority > 0",
                {Value(guid)});
            db.execute("UPDATE episodes SET priority = 0 WHERE guid = ? AND status = 'pending'", {Value(guid)});
            if (row && row->integer("n") > 0) wasUpNext.push_back(guid);
        }
        return wasUpNext;
    });
    Log::info(kComponent, "UpNext: remove", {{"count", std::to_string(guids.size())}});
    appendUpNextAuditEvent(EventType::queueUpNextRemoved, removed, {});
}

void EpisodeRepository::appendUpNextAuditEvent(std::string_view type, const std::vector<std::string>& guids,
                                               const JSONValue::Object& extra) {
    if (guids.empty()) return;
    JSONValue::Object payload{
        {"count", JSONValue(static_cast<double>(guids.size()))},
        {"guids", JSONValue(JSONValue::Array(guids.begin(), guids.end()))},
    };
    for (const auto& [key, value] : extra) payload[key] = value;
    const std::optional<std::string> guid = guids.size() == 1 ? std::optional(guids.front()) : std::nullopt;
    const Event event(type, std::nullopt, guid, std::move(payload));
    try {
        EventRepository(database_).appendEvent(event.type, event.showSlug, event.guid, event.payloadJSONString());
    } catch (const std::exception& error) {
        Log::error(kComponent, "UpNext: audit event append failed",
                   {{"type", event.type}, {"error", LogRedaction::errorLogText(error)}});
    }
}

}  // namespace quillary
