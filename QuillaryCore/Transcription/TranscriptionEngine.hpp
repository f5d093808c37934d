#pragma once

#include <optional>
#include <string_view>

namespace quillary {

// The engine the user prefers, stored as its raw text in the settings.
enum class TranscriptionEngine { automatic, whisper, qwen, parakeet };  // "auto", "whisper", "qwen", "parakeet"
// The engine that really runs.
enum class ResolvedEngine { whisper, qwen, parakeet };

std::string_view rawValue(TranscriptionEngine engine);
std::string_view rawValue(ResolvedEngine engine);
// Exact, case-sensitive; any other text is no value.
std::optional<TranscriptionEngine> transcriptionEngineFromRawValue(std::string_view text);
std::optional<ResolvedEngine> resolvedEngineFromRawValue(std::string_view text);

}  // namespace quillary
