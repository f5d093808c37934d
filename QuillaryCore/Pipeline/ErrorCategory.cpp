#include "QuillaryCore/Pipeline/ErrorCategory.hpp"

#include <array>
#include <utility>

#include "Platform/Unicode/CaseMapping.hpp"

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

std::string_view categoryOfPhase(std::string_view phase) {
    if (phase == "download" || phase == "downloading") return download;
    if (phase == "transcribe" || phase == "transcribing") return whisper;
    if (phase == "ocr") return ocr;
    if (phase == "library") return disk;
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
