#include "Platform/SQLite/Transaction.hpp"

namespace platform::sqlite {

Transaction::Transaction(Connection& connection, Kind kind) : connection_(connection) {
    connection_.executeScript(kind == Kind::immediate ? "BEGIN IMMEDIATE" : "BEGIN DEFERRED");
}

Transaction::~Transaction() {
    if (finished_) return;
    try {
        connection_.executeScript("ROLLBACK");
    } catch (...) {
        // SQLite may already have rolled back on its own (after SQLITE_FULL,
        // for example); there is nothing left to undo then.
    }
}

void Transaction::commit() {
    connection_.executeScript("COMMIT");
    finished_ = true;
}

}  // namespace platform::sqlite
