#include "QuillaryCore/Pipeline/PipelineError.hpp"

#include <fmt/format.h>

namespace quillary {
namespace {

const char* caseName(PipelineError::Kind kind) {
    switch (kind) {
        case PipelineError::Kind::transient: return "transient";
        case PipelineError::Kind::permanent: return "permanent";
        case PipelineError::Kind::skipped: return "skipped";
        case PipelineError::Kind::cancelled: return "cancelled";
        case PipelineError::Kind::diskFull: return "diskFull";
    }
    return "permanent";
}

}  // namespace

PipelineError::PipelineError(Kind kind, std::string message) : PipelineError(kind, message, message) {}

PipelineError::PipelineError(Kind kind, std::string message, std::string logDescription)
    : platform::Error(message), kind_(kind), message_(std::move(message)), logDescription_(std::move(logDescription)) {}

std::string PipelineError::caseDescription() const { return fmt::format("{}(\"{}\")", caseName(kind_), message_); }

}  // namespace quillary
