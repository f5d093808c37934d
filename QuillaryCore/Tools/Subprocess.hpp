#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "QuillaryCore/Tools/SubprocessError.hpp"

namespace quillary {

struct SubprocessResult {
    std::string stdout;
    std::string stderr;
    // The exit status, or the signal number when a signal ended the child.
    std::int32_t exitCode = 0;
};

// The one way the system starts external tools. A run starts the program in
// a process group of its own, drains both output streams while it runs and,
// at the time-out or when `stop` is requested, sends SIGTERM to the whole
// group and SIGKILL to what is left of it when the kill grace has passed, so
// a tool's own children go with it. Standard input and the working folder
// are inherited. Runs share nothing.
class Subprocess {
public:
    using Environment = std::map<std::string, std::string>;
    static constexpr double defaultKillGraceSeconds = 5;

    Subprocess() = default;
    explicit Subprocess(double killGraceSeconds) : killGraceSeconds_(killGraceSeconds) {}

    // Blocks until the child and every process holding its streams are gone;
    // after a SIGKILL, for one more grace at most, as a process that left
    // the group can hold the streams for ever.
    // Throws SubprocessError, or platform::concurrency::CancelledError when `stop` was
    // requested.
    SubprocessResult run(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
                         double timeoutSeconds, const std::optional<Environment>& environment = std::nullopt,
                         std::stop_token stop = {}) const;

    // The given environment unchanged, or the application's own with the
    // tool folders put first in PATH.
    static Environment resolvedEnvironment(const std::optional<Environment>& environment);
    static std::vector<std::string> toolSearchDirs();

private:
    double killGraceSeconds_ = defaultKillGraceSeconds;
};

}  // namespace quillary
