#include "QuillaryCore/Tools/SubprocessError.hpp"

#include <fmt/format.h>

namespace quillary {

SubprocessError::SubprocessError(Kind kind, std::string message, std::filesystem::path executable,
                                 std::vector<std::string> arguments, std::string platformDescription)
    : platform::Error(std::move(message)),
      kind_(kind),
      executable_(std::move(executable)),
      arguments_(std::move(arguments)),
      platformDescription_(std::move(platformDescription)) {}

SubprocessError SubprocessError::launchFailed(const std::filesystem::path& executable,
                                              std::string platformDescription) {
    std::string message = fmt::format("Could not start {}: {}. Check that the tool is installed and executable.",
                                      executable.filename().string(), platformDescription);
    return SubprocessError(Kind::launchFailed, std::move(message), executable, {}, std::move(platformDescription));
}

SubprocessError SubprocessError::timedOut(std::filesystem::path executable, std::vector<std::string> arguments) {
    std::string message =
        fmt::format("{} did not finish in time and was stopped.", executable.filename().string());
    return SubprocessError(Kind::timedOut, std::move(message), std::move(executable), std::move(arguments), "");
}

std::string SubprocessError::logDescription() const {
    if (kind_ == Kind::launchFailed) return fmt::format("launchFailed(\"{}\")", platformDescription_);
    return fmt::format("timedOut({}, {} arguments)", executable_.filename().string(), arguments_.size());
}

}  // namespace quillary
