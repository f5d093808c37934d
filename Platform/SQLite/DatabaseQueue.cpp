#include "Platform/SQLite/DatabaseQueue.hpp"

#include "Platform/Concurrency/InterfaceThread.hpp"
#include "Platform/SQLite/DatabaseError.hpp"

namespace platform::sqlite {

DatabaseQueue::DatabaseQueue(const std::filesystem::path& file, const Options& options)
    : connection_(file, options.mode) {
    connection_.setBusyTimeout(options.busyTimeout);
    if (options.requestWAL) journalMode_ = connection_.requestJournalMode("WAL");
    if (options.queryOnly) connection_.executeScript("PRAGMA query_only = 1");
}

DatabaseQueue::DatabaseQueue(Connection connection) : connection_(std::move(connection)) {}

DatabaseQueue DatabaseQueue::inMemory() { return DatabaseQueue(Connection::inMemory()); }

DatabaseQueue::Access::Access(DatabaseQueue& queue) : queue_(queue) {
#ifdef QUILLARY_CHECK_INTERFACE_THREAD
    // Only the test build checks, before the lock: there waiting on the
    // database from the interface thread is a fault in the caller, shown where it happens.
    if (platform::concurrency::InterfaceThread::isCurrent()) {
        throw DatabaseError(DatabaseErrorCode::interfaceThreadAccess,
                            "The library database was used from the interface thread, which must never wait on it.",
                            "SQL on the interface thread: the database queue was entered there");
    }
#endif
    if (queue_.owner_.load() == std::this_thread::get_id()) {
        throw DatabaseError(DatabaseErrorCode::reentrantAccess,
                            "The database queue was used from inside its own work; pass the connection instead");
    }
    guard_ = std::unique_lock(queue_.lock_);
    queue_.owner_.store(std::this_thread::get_id());
}

DatabaseQueue::Access::~Access() { queue_.owner_.store(std::thread::id()); }

void DatabaseQueue::withoutTransaction(const std::function<void(Connection&)>& work) {
    Access access(*this);
    work(connection_);
}

}  // namespace platform::sqlite
