#pragma once

#include <string>

#include "QuillaryCore/State/StateStore.hpp"

namespace quillary {

// Puts an account back in service after the user has signed in again.
class AccountRecovery {
public:
    // Health ok (failure count 0) at `at`, then the challenge pause cleared,
    // in two transactions; a failure of the first stops before the second.
    // Activity, position and cooldown stay as they are.
    static void restoreAfterReauth(const std::string& accountId, const std::string& at, StateStore& store);
};

}  // namespace quillary
