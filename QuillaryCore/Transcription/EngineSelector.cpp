#include "QuillaryCore/Transcription/EngineSelector.hpp"

namespace quillary::EngineSelector {
namespace {

constexpr int kQwenMinimumMemoryGB = 24;

bool isAppleSilicon(ChipTier tier) { return tier != ChipTier::intel; }

}  // namespace

ResolvedEngine resolve(TranscriptionEngine preference, ChipTier chipTier, int /*unifiedMemoryGB*/) {
    switch (preference) {
        case TranscriptionEngine::automatic:
        case TranscriptionEngine::parakeet:
            return isAppleSilicon(chipTier) ? ResolvedEngine::parakeet : ResolvedEngine::whisper;
        case TranscriptionEngine::whisper: return ResolvedEngine::whisper;
        case TranscriptionEngine::qwen: return ResolvedEngine::qwen;
    }
    return ResolvedEngine::whisper;
}

std::optional<ResolvedEngine> resolveFallback(TranscriptionEngine primaryPreference,
                                              TranscriptionEngine fallbackPreference, ChipTier chipTier,
                                              int unifiedMemoryGB) {
    ResolvedEngine backup = resolve(fallbackPreference, chipTier, unifiedMemoryGB);
    ResolvedEngine primary = resolve(primaryPreference, chipTier, unifiedMemoryGB);
    if (backup == primary) return std::nullopt;
    return backup;
}

bool autoQualifiesForQwen(ChipTier chipTier, int unifiedMemoryGB) {
    bool strongChip = chipTier == ChipTier::pro || chipTier == ChipTier::max ||
                      chipTier == ChipTier::ultra;
    return strongChip && unifiedMemoryGB >= kQwenMinimumMemoryGB;
}

bool explicitQwenNeedsConfirmation(TranscriptionEngine preference, ChipTier chipTier, int unifiedMemoryGB) {
    return preference == TranscriptionEngine::qwen && !autoQualifiesForQwen(chipTier, unifiedMemoryGB);
}

}  // namespace quillary::EngineSelector
