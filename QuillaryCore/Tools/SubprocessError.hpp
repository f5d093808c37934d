#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "Platform/Errors/Error.hpp"

namespace quillary {

// A child process that could not be started or did not finish in time. A
// non-zero exit is not an error: it comes back as a SubprocessResult.
class SubprocessError : public platform::Error {
public:
    enum class Kind { launchFailed, timedOut };

    static SubprocessError launchFailed(const std::filesystem::path& executable, std::string platformDescription);
    static SubprocessError timedOut(std::filesystem::path executable, std::vector<std::string> arguments);

    Kind kind() const { return kind_; }
    const std::filesystem::path& executable() const { return executable_; }
    // The arguments of a timed-out run; they may hold cookie-file paths and
    // signed addresses, so they are never logged.
    const std::vector<std::string>& arguments() const { return arguments_; }
    // The form written to the log: the case, the program's file name and the
    // number of arguments, nothing a user would not want in a shared log.
    std::string logDescription() const override;

private:
    SubprocessError(Kind kind, std::string message, std::filesystem::path executable,
                    std::vector<std::string> arguments, std::string platformDescription);

    Kind kind_;
    std::filesystem::path executable_;
    std::vector<std::string> arguments_;
    std::string platformDescription_;
};

}  // namespace quillary
