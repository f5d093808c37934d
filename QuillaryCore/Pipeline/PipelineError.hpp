#pragma once

#include <string>

#include "Platform/Errors/Error.hpp"

namespace quillary {

// The classified failure of one pipeline run. The case tells the pipeline
// what to do (retry, give up, skip, requeue, pause for disk space); the
// message is read word for word downstream, so producers keep it exact.
// A failure wrapped from another error keeps that error's log text (a failed
// statement, say) for the log, apart from the message the user is shown.
class PipelineError : public platform::Error {
public:
    enum class Kind { transient, permanent, skipped, cancelled, diskFull };

    PipelineError(Kind kind, std::string message);
    PipelineError(Kind kind, std::string message, std::string logDescription);
    static PipelineError transient(std::string message) { return {Kind::transient, std::move(message)}; }
    static PipelineError permanent(std::string message) { return {Kind::permanent, std::move(message)}; }
    static PipelineError skipped(std::string reason) { return {Kind::skipped, std::move(reason)}; }
    static PipelineError cancelled(std::string message) { return {Kind::cancelled, std::move(message)}; }
    static PipelineError diskFull(std::string message) { return {Kind::diskFull, std::move(message)}; }

    Kind kind() const { return kind_; }
    const std::string& message() const { return message_; }
    // The case name and its text, as logged: permanent("HTTP 404").
    std::string caseDescription() const;
    // The message as the log gets it; the thrower may give one with more detail.
    std::string logDescription() const override { return logDescription_; }

private:
    Kind kind_;
    std::string message_;
    std::string logDescription_;
};

}  // namespace quillary
