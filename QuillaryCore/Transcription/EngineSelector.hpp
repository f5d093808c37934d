#pragma once

#include <optional>

#include "QuillaryCore/Tools/Hardware.hpp"
#include "QuillaryCore/Transcription/TranscriptionEngine.hpp"

// Turns the stored engine preference into the engine that runs on a machine.
// Parakeet needs Apple silicon; Qwen3 is never picked automatically.
namespace quillary::EngineSelector {

ResolvedEngine resolve(TranscriptionEngine preference, ChipTier chipTier, int unifiedMemoryGB);
// The backup engine, or none when it resolves to the primary's engine.
std::optional<ResolvedEngine> resolveFallback(TranscriptionEngine primaryPreference,
                                              TranscriptionEngine fallbackPreference, ChipTier chipTier,
                                              int unifiedMemoryGB);
bool autoQualifiesForQwen(ChipTier chipTier, int unifiedMemoryGB);
// The user forces Qwen3 on a machine that does not qualify.
bool explicitQwenNeedsConfirmation(TranscriptionEngine preference, ChipTier chipTier, int unifiedMemoryGB);

}  // namespace quillary::EngineSelector
