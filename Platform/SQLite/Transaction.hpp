#pragma once

#include "Platform/SQLite/Connection.hpp"

namespace platform::sqlite {

// BEGIN on construction; ROLLBACK on destruction unless committed, so a
// thrown error undoes every statement of the transaction.
class Transaction {
public:
    enum class Kind { deferred, immediate };

    Transaction(Connection& connection, Kind kind);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();

private:
    Connection& connection_;
    bool finished_ = false;
};

}  // namespace platform::sqlite
