#include "Platform/SQLite/DatabaseError.hpp"

namespace platform::sqlite {

DatabaseError::DatabaseError(DatabaseErrorCode code, const std::string& message, int resultCode)
    : platform::Error(message), code_(code), resultCode_(resultCode) {}

}  // namespace platform::sqlite
