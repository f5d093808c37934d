#include "QuillaryCore/Pipeline/ErrorCategory.hpp"

#include <array>
#include <utility>

#include "Platform/Unicode/CaseMapping.hpp"
#include "QuillaryCore/Pipeline/PipelinePhase.hpp"
#include "QuillaryCore/Pipeline/ProgressPhase.hpp"

namespace quillary::ErrorCategory {
namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 9> kPhrases{{
    {"no space", disk},
    {"disk full", disk},
    {"out of space", disk},
    {"enospc", disk},
    {"not found", notFound},
    {"404", notFound},
    {"too large", tooLarge},
    {"413", tooLarge},
    {"exceeds", tooLarge},
}};

// The failing step's name, or the progress phase it was in.
std::string_view categoryOfPhase(std::string_view phase) {
    if (phase == rawValue(PipelinePhase::download) || phase == rawValue(ProgressPhase::downloading)) return download;
    if (phase == rawValue(PipelinePhase::transcribe) || phase == rawValue(ProgressPhase::transcribing)) return whisper;
    if (phase == rawValue(PipelinePhase::ocr)) return ocr;
    if (phase == rawValue(PipelinePhase::library)) return disk;
    return unknown;
}

}  // namespace

std::string classify(std::string_view phase, std::string_view message) {
    const std::string lowered = platform::unicode::lowercased(message);
    for (const auto& [phrase, category] : kPhrases) {
        if (lowered.find(phrase) != std::string::npos) return std::string(category);
    }
    return std::string(categoryOfPhase(phase));
}

}  // namespace quillary::ErrorCategory
