#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "Platform/SQLite/Connection.hpp"
#include "Platform/SQLite/Transaction.hpp"

namespace platform::sqlite {

// One connection used by one caller at a time. read() runs its work in a
// read transaction, write() in an immediate write transaction that commits as
// a whole or rolls back when the work throws. Safe from any thread; the work
// must not call back into the same queue (that throws reentrantAccess).
class DatabaseQueue {
public:
    struct Options {
        OpenMode mode = OpenMode::readWriteCreate;
        std::chrono::milliseconds busyTimeout{5000};
        bool requestWAL = true;
        bool queryOnly = false;
    };

    DatabaseQueue(const std::filesystem::path& file, const Options& options);
    static DatabaseQueue inMemory();

    // The journal mode SQLite reported when WAL was requested ("wal" when it
    // took effect); empty when not requested.
    const std::string& journalMode() const { return journalMode_; }

    template <typename Work>
    auto read(Work&& work) -> decltype(work(std::declval<Connection&>())) {
        return run(Transaction::Kind::deferred, std::forward<Work>(work));
    }

    template <typename Work>
    auto write(Work&& work) -> decltype(work(std::declval<Connection&>())) {
        return run(Transaction::Kind::immediate, std::forward<Work>(work));
    }

    // Outside any transaction, for pragmas that refuse to run inside one.
    void withoutTransaction(const std::function<void(Connection&)>& work);

private:
    explicit DatabaseQueue(Connection connection);

    class Access {
    public:
        explicit Access(DatabaseQueue& queue);
        ~Access();

    private:
        DatabaseQueue& queue_;
        std::unique_lock<std::mutex> guard_;
    };

    template <typename Work>
    auto run(Transaction::Kind kind, Work&& work) -> decltype(work(std::declval<Connection&>())) {
        Access access(*this);
        Transaction transaction(connection_, kind);
        if constexpr (std::is_void_v<decltype(work(connection_))>) {
            work(connection_);
            transaction.commit();
        } else {
            auto result = work(connection_);
            transaction.commit();
            return result;
        }
    }

    Connection connection_;
    std::mutex lock_;
    // Read before the lock, to refuse reentrant use instead of deadlocking;
    // atomic because other threads store to it meanwhile.
    std::atomic<std::thread::id> owner_;
    std::string journalMode_;
};

}  // namespace platform::sqlite
