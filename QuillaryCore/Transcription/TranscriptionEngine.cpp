#include "QuillaryCore/Transcription/TranscriptionEngine.hpp"

namespace quillary {

std::string_view rawValue(TranscriptionEngine engine) {
    switch (engine) {
        case TranscriptionEngine::automatic: return "auto";
        case TranscriptionEngine::whisper: return "whisper";
        case TranscriptionEngine::qwen: return "qwen";
        case TranscriptionEngine::parakeet: return "parakeet";
    }
    return "auto";
}

std::string_view rawValue(ResolvedEngine engine) {
    switch (engine) {
        case ResolvedEngine::whisper: return "whisper";
        case ResolvedEngine::qwen: return "qwen";
        case ResolvedEngine::parakeet: return "parakeet";
    }
    return "whisper";
}

std::optional<TranscriptionEngine> transcriptionEngineFromRawValue(std::string_view text) {
    for (auto engine : {TranscriptionEngine::automatic, TranscriptionEngine::whisper, TranscriptionEngine::qwen,
                        TranscriptionEngine::parakeet}) {
        if (rawValue(engine) == text) return engine;
    }
    return std::nullopt;
}

std::optional<ResolvedEngine> resolvedEngineFromRawValue(std::string_view text) {
    for (auto engine : {ResolvedEngine::whisper, ResolvedEngine::qwen, ResolvedEngine::parakeet}) {
        if (rawValue(engine) == text) return engine;
    }
    return std::nullopt;
}

}  // namespace quillary
