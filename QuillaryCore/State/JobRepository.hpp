#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "QuillaryCore/State/LibraryDatabase.hpp"
#include "QuillaryCore/State/StateStoreRecords.hpp"

namespace quillary {

// The process jobs on episodes, table `jobs`.
class JobRepository {
public:
    static constexpr const char* pipelineJobKind = "pipeline";
    // After this long without a heartbeat an open job no longer protects its episode.
    static constexpr double defaultJobStaleSeconds = 600.0;

    explicit JobRepository(LibraryDatabase database) : database_(std::move(database)) {}

    // Refreshes this process's open job, or closes other open jobs of the
    // guid and opens a new one.
    void beginJob(const std::string& guid, std::int32_t pid, const std::string& kind);
    void heartbeatJob(const std::string& guid, std::int32_t pid);
    // A missing error text keeps one stored earlier.
    void endJob(const std::string& guid, std::int32_t pid, const std::optional<std::string>& errorText);
    // The newest open job of the guid with a process id; inside the caller's transaction.
    static std::optional<JobOwner> openJobOwner(platform::sqlite::Connection& db, const std::string& guid);
    // The same, in a read of its own.
    std::optional<JobOwner> openJobOwner(const std::string& guid);

private:
    platform::sqlite::DatabaseQueue& queue() const { return database_.queue(); }

    LibraryDatabase database_;
};

// Whether a process with this id exists (also when it belongs to another user).
bool processIsAlive(std::int32_t pid);

}  // namespace quillary
