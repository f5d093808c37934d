// Opening the read-only reader, in place or on a snapshot copy.
#include "QuillaryCore/State/StateReader.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "Platform/Files/FileError.hpp"
#include "Platform/Identifiers/UUID.hpp"
#include "QuillaryCore/Foundation/Paths.hpp"

namespace quillary {
namespace {

namespace fs = std::filesystem;
using platform::files::FileError;
using platform::sqlite::Connection;
using platform::sqlite::DatabaseQueue;

constexpr std::chrono::milliseconds kNoBusyTimeout{0};  // a busy file fails the read at once

DatabaseQueue::Options readerOptions(platform::sqlite::OpenMode mode, bool queryOnly,
                                     std::chrono::milliseconds busyTimeout) {
    DatabaseQueue::Options options;
    options.mode = mode;
    options.busyTimeout = busyTimeout;
    options.requestWAL = false;
    options.queryOnly = queryOnly;
    return options;
}

// SQLite opens lazily; reading the schema shows whether the file can be read
// now (not locked, not damaged, a database at all).
void probe(DatabaseQueue& queue) {
    queue.read([](Connection& db) { db.queryOne("SELECT * FROM sqlite_master LIMIT 1"); });
}

void sweepStaleSnapshots(fs::path folder, std::chrono::seconds maxAge) {
    const auto cutoff = fs::file_time_type::clock::now() - maxAge;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.' || name.rfind(StateReader::snapshotFolderPrefix, 0) != 0) continue;
        std::error_code ignored;
        const auto modified = fs::last_write_time(it->path(), ignored);
        if (!ignored && modified < cutoff) fs::remove_all(it->path(), ignored);
    }
}

void copyInto(const fs::path& source, const fs::path& destination) {
    std::error_code error;
    fs::copy_file(source, destination, fs::copy_options::overwrite_existing, error);
    const fs::perms ownerOnly = fs::perms::owner_read | fs::perms::owner_write;
    if (!error) fs::permissions(destination, ownerOnly, fs::perm_options::replace, error);
    if (error) throw FileError(FileError::Kind::copy, source, error.message());
}

// The folder of all snapshots, closed to everyone but the user even when an
// older version or the umask made it wider.
fs::path privateSnapshotsFolder() {
    const fs::path folder = Paths::snapshotsDir();
    std::error_code error;
    fs::create_directories(folder, error);
    if (!error) fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, error);
    if (error) throw FileError(FileError::Kind::createFolder, folder, error.message());
    return folder;
}

void makePrivateFolder(const fs::path& folder) {
    if (::mkdir(folder.c_str(), 0700) != 0) {
        throw FileError(FileError::Kind::createFolder, folder, std::strerror(errno));
    }
}

}  // namespace

std::optional<StateReader> StateReader::openProductionForReading() {
    const fs::path live = Paths::userDataDir() / "state.sqlite";
    std::error_code error;
    if (!fs::exists(live, error)) return std::nullopt;
    try {
        const auto options = readerOptions(platform::sqlite::OpenMode::readOnly, false, kNoBusyTimeout);
        auto queue = std::make_shared<DatabaseQueue>(live, options);
        probe(*queue);
        return StateReader(std::move(queue));
    } catch (const platform::Error&) {
        // Locked or not readable in place: read a copy instead.
    }
    return StateReader(openQueryOnly(snapshotProduction(live), kNoBusyTimeout));
}

std::optional<StateReader> StateReader::openProduction() { return openProductionForReading(); }

StateReader::StateReader(const fs::path& databaseURL, std::chrono::milliseconds busyTimeout)
    : dbQueue_(openQueryOnly(databaseURL, busyTimeout)) {}

std::shared_ptr<DatabaseQueue> StateReader::openQueryOnly(const fs::path& file, std::chrono::milliseconds busyTimeout) {
    const auto options = readerOptions(platform::sqlite::OpenMode::readWriteCreate, true, busyTimeout);
    return std::make_shared<DatabaseQueue>(file, options);
}

fs::path StateReader::snapshotProduction(const fs::path& liveDatabase) {
    const fs::path snapshots = privateSnapshotsFolder();
    sweepStaleSnapshots(snapshots, snapshotMaxAge);
    const fs::path folder = snapshots / (snapshotFolderPrefix + platform::identifiers::newUUIDString());
    makePrivateFolder(folder);
    std::error_code error;
    const fs::path copy = folder / "state.sqlite";
    copyInto(liveDatabase, copy);
    // The companions are always named after state.sqlite, whatever the live file is called.
    for (const char* suffix : {"-wal", "-shm"}) {
        const fs::path companion = liveDatabase.parent_path() / (std::string("state.sqlite") + suffix);
        if (fs::exists(companion, error)) copyInto(companion, folder / companion.filename());
    }
    return copy;
}

}  // namespace quillary
