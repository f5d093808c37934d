#pragma once

#include <string>

#include "Platform/Errors/Error.hpp"

namespace platform::sqlite {

enum class DatabaseErrorCode {
    openFailed,
    prepareFailed,
    bindFailed,
    stepFailed,
    missingColumn,
    nullColumn,
    reentrantAccess,
    migrationFailed,
    interfaceThreadAccess,
};

// A failure of the database layer; `resultCode` is SQLite's extended result
// code where SQLite reported one (SQLITE_BUSY, SQLITE_CORRUPT …), else 0.
// what() says what failed and why in words a user can be shown; a failed
// statement goes only into the log description.
class DatabaseError : public platform::Error {
public:
    DatabaseError(DatabaseErrorCode code, const std::string& message, int resultCode = 0);
    DatabaseError(DatabaseErrorCode code, const std::string& message, std::string logDescription, int resultCode = 0);

    DatabaseErrorCode code() const { return code_; }
    int resultCode() const { return resultCode_; }
    std::string logDescription() const override { return logDescription_; }

private:
    DatabaseErrorCode code_;
    int resultCode_;
    std::string logDescription_;
};

}  // namespace platform::sqlite
