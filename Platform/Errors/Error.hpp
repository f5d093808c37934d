#pragma once

#include <stdexcept>
#include <string>

namespace platform {

// The one base of every error the system throws. Each area derives its own
// error type carrying an enumeration of what went wrong; what() is the text a
// user may see, so it says what failed and, where it can, what to do.
// logDescription() is the text for the log: the case and its technical
// detail, in English, with nothing a user would not want in a shared log.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;

    // The user text, for an error that has no detail beyond it.
    virtual std::string logDescription() const { return what(); }
};

}  // namespace platform
