#pragma once

#include <string>

#include "Platform/Errors/Error.hpp"

namespace quillary {

// A failure a pipeline step has already judged. Its kind, not its text,
// decides what becomes of the episode; what() is the message.
class PipelineError : public platform::Error {
public:
    enum class Kind { transient, permanent, skipped, cancelled, diskFull };

    PipelineError(Kind kind, const std::string& message) : platform::Error(message), kind_(kind) {}

    static PipelineError transient(const std::string& message) { return {Kind::transient, message}; }
    static PipelineError permanent(const std::string& message) { return {Kind::permanent, message}; }
    static PipelineError skipped(const std::string& reason) { return {Kind::skipped, reason}; }
    static PipelineError cancelled(const std::string& message) { return {Kind::cancelled, message}; }
    static PipelineError diskFull(const std::string& message) { return {Kind::diskFull, message}; }

    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

}  // namespace quillary
