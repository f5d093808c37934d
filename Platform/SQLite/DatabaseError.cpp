#include "Platform/SQLite/DatabaseError.hpp"

namespace platform::sqlite {

DatabaseError::DatabaseError(DatabaseErrorCode code, const std::string& message, int resultCode)
    : DatabaseError(code, message, message, resultCode) {}

DatabaseError::DatabaseError(DatabaseErrorCode code, const std::string& message, std::string logDescription,
                             int resultCode)
    : platform::Error(message), code_(code), resultCode_(resultCode), logDescription_(std::move(logDescription)) {}

}  // namespace platform::sqlite
