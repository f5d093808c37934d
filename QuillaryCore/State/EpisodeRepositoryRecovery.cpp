// The clean-shutdown flag and the launch-time reclaim of in-flight episodes.
#include <fmt/format.h>

#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/State/EpisodeRepository.hpp"
#include "QuillaryCore/State/JobRepository.hpp"
#include "QuillaryCore/Text/TimeText.hpp"

namespace quillary {
namespace {

using platform::sqlite::Connection;
using platform::sqlite::Row;
using platform::sqlite::Value;

constexpr const char* kComponent = "StateStore";

// Whether another live process has shown a sign of life on the episode
// within the stale limit.
bool ownedByLiveProcess(Connection& db, const std::string& guid, std::int32_t selfPID, double staleSeconds,
                        const std::function<bool(std::int32_t)>& isAlive, std::chrono::system_clock::time_point now) {
    const std::optional<JobOwner> owner = JobRepository::openJobOwner(db, guid);
    if (!owner || owner->pid == selfPID || !isAlive(owner->pid)) return false;
    const auto lastSeen = TimeText::parse(owner->startedAt);
    if (!lastSeen) return false;
    const double age = std::chrono::duration<double>(now - *lastSeen).count();
    return age >= 0 && age < staleSeconds;
}

std::string poisonErrorText(std::int64_t attempts) {
    return fmt::format(
        "crashed while processing (reclaimed {} times) — the audio may be too large for the available "
        "memory",
        attempts);
}

void reclaim(Connection& db, const std::string& guid, std::int64_t attempts, bool cleanShutdown, int poisonThreshold) {
    if (cleanShutdown) {
        db.execute("UPDATE episodes SET status = 'pending' WHERE guid = ?", {Value(guid)});
        Log::info(kComponent, "Reclaim: clean-shutdown — reset in-flight to pending (no attempt bump)",
                  {{"guid", guid}});
        return;
    }
    const std::int64_t next = attempts + 1;
    if (next < poisonThreshold) {
        db.execute("UPDATE episodes SET status = 'pending', attempts = ? WHERE guid = ?", {Value(next), Value(guid)});
        Log::info(kComponent, "Reclaim: reset orphaned in-flight episode to pending",
                  {{"guid", guid}, {"attempts", std::to_string(next)}});
        return;
    }
    db.execute("UPDATE episodes SET status = 'failed', attempts = ?, error_text = ?, error_category = ? WHERE guid = ?",
               {Value(next), Value(poisonErrorText(next)), Value(std::string("crash")), Value(guid)});
    Log::warn(kComponent, "Reclaim: poison-pill episode marked failed",
              {{"guid", guid}, {"attempts", std::to_string(next)}});
}

}  // namespace

std::int64_t EpisodeRepository::reclaimOrphanedInFlight(bool cleanShutdown, int poisonThreshold, std::int32_t selfPID,
                                                        double staleSeconds,
                                                        const std::function<bool(std::int32_t)>& isAlive) {
    const auto now = std::chrono::system_clock::now();
    return queue().write([&](Connection& db) {
        // `downloaded` is in flight too: the claim takes only pending rows, so
        // an episode left there by a crash would never be picked up again.
        const std::vector<Row> inFlight = db.query(
            "SELECT guid, COALESCE(attempts, 0) AS attempts FROM episodes "
            "WHERE status IN ('downloading', 'downloaded', 'transcribing')");
        std::int64_t reclaimed = 0;
        for (const Row& row : inFlight) {
            const std::string guid = row.text("guid");
            if (ownedByLiveProcess(db, guid, selfPID, staleSeconds, isAlive, now)) {
                Log::info(kComponent, "Reclaim: skipped — episode owned by a live process", {{"guid", guid}});
                continue;
            }
            reclaim(db, guid, row.integer("attempts"), cleanShutdown, poisonThreshold);
            ++reclaimed;
        }
        return reclaimed;
    });
}

}  // namespace quillary
