#include "QuillaryCore/Transcription/EngineSelector.hpp"

namespace quillary::EngineSelector {
namespace {

constexpr int kQwenMinimumMemoryGB = 24;

bool isAppleSilicon(Hardware::ChipTier tier) { return tier != Hardware::ChipTier::intel; }

}  // namespace

ResolvedEngine resolve(TranscriptionEngine preference, Hardware::ChipTier chipTier, int /*unifiedMemoryGB*/) {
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
                                              TranscriptionEngine fallbackPreference, Hardware::ChipTier chipTier,
                                              int unifiedMemoryGB) {
    ResolvedEngine backup = resolve(fallbackPreference, chipTier, unifiedMemoryGB);
    ResolvedEngine primary = resolve(primaryPreference, chipTier, unifiedMemoryGB);
    if (backup == primary) return std::nullopt;
    return backup;
}

bool autoQualifiesForQwen(Hardware::ChipTier chipTier, int unifiedMemoryGB) {
    bool strongChip = chipTier == Hardware::ChipTier::pro || chipTier == Hardware::ChipTier::max ||
                      chipTier == Hardware::ChipTier::ultra;
    return strongChip && unifiedMemoryGB >= kQwenMinimumMemoryGB;
}

bool explicitQwenNeedsConfirmation(TranscriptionEngine preference, Hardware::ChipTier chipTier, int unifiedMemoryGB) {
    return preference == TranscriptionEngine::qwen && !autoQualifiesForQwen(chipTier, unifiedMemoryGB);
}

}  // namespace quillary::EngineSelector
