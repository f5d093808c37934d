// Job records of the processes working on episodes.
#include <cerrno>
#include <csignal>

#include "QuillaryCore/State/JobRepository.hpp"

namespace quillary {
namespace {

using platform::sqlite::Connection;
using platform::sqlite::Row;
using platform::sqlite::toValue;
using platform::sqlite::Value;

Value pidValue(std::int32_t pid) { return Value(std::int64_t{pid}); }

}  // namespace

bool processIsAlive(std::int32_t pid) {
    if (pid <= 0) return false;
    if (::kill(static_cast<pid_t>(pid), 0) == 0) return true;
    return errno == EPERM;  // it exists but belongs to someone else
}

void JobRepository::beginJob(const std::string& guid, std::int32_t pid, const std::string& kind) {
    const std::string now = Event::nowISO();
    queue().write([&](Connection& db) {
        const int refreshed =
            db.execute("UPDATE jobs SET started_at = ? WHERE guid = ? AND pid = ? AND ended_at IS NULL",
                       {Value(now), Value(guid), pidValue(pid)});
        if (refreshed > 0) return;
        db.execute("UPDATE jobs SET ended_at = ? WHERE guid = ? AND ended_at IS NULL", {Value(now), Value(guid)});
        db.execute("INSERT INTO jobs (kind, guid, pid, started_at) VALUES (?, ?, ?, ?)",
                   {Value(kind), Value(guid), pidValue(pid), Value(now)});
    });
}

void JobRepository::heartbeatJob(const std::string& guid, std::int32_t pid) {
    const std::string now = Event::nowISO();
    queue().write([&](Connection& db) {
        db.execute("UPDATE jobs SET started_at = ? WHERE guid = ? AND pid = ? AND ended_at IS NULL",
                   {Value(now), Value(guid), pidValue(pid)});
    });
}

void JobRepository::endJob(const std::string& guid, std::int32_t pid, const std::optional<std::string>& errorText) {
    const std::string now = Event::nowISO();
    queue().write([&](Connection& db) {
        db.execute(
            "UPDATE jobs SET ended_at = ?, error_text = COALESCE(?, error_text) "
            "WHERE guid = ? AND pid = ? AND ended_at IS NULL",
            {Value(now), toValue(errorText), Value(guid), pidValue(pid)});
    });
}

std::optional<JobOwner> JobRepository::openJobOwner(Connection& db, const std::string& guid) {
    auto row = db.queryOne(
        "SELECT pid, started_at FROM jobs WHERE guid = ? AND ended_at IS NULL AND pid IS NOT NULL "
        "ORDER BY id DESC LIMIT 1",
        {Value(guid)});
    if (!row) return std::nullopt;
    return JobOwner{static_cast<std::int32_t>(row->integer("pid")), row->optionalText("started_at").value_or("")};
}

std::optional<JobOwner> JobRepository::openJobOwner(const std::string& guid) {
    return queue().read([&](Connection& db) { return openJobOwner(db, guid); });
}

}  // namespace quillary
