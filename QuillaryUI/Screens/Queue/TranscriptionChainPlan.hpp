#pragma once

#include <optional>
#include <string>

#include "QuillaryCore/Models/Settings.hpp"
#include "QuillaryCore/Tools/Hardware.hpp"
#include "QuillaryCore/Transcription/TranscriptionEngine.hpp"

namespace quillary::ui {

// The settings the engine chain is built from.
struct EngineSettings {
    std::string whisperModel;  // empty: the default model
    std::string transcriptionEngine = "auto";
    std::string fallbackEngine = "whisper";
    std::string qwenModel = "1.7B-8bit";
    bool qwenForcedAlign = true;

    // Without settings, the values above.
    static EngineSettings from(const std::optional<Settings>& settings);
};

// Which engines run on this machine: the engine setting resolved for the
// chip, and the backup setting resolved alike. Parakeet needs Apple silicon,
// so on an Intel processor automatic and Parakeet give Whisper. The memory
// only decides the warning for Qwen3 on a machine below its gate.
struct TranscriptionChainPlan {
    TranscriptionEngine preference = TranscriptionEngine::automatic;
    TranscriptionEngine backupPreference = TranscriptionEngine::whisper;
    ResolvedEngine engine = ResolvedEngine::whisper;
    // None when it resolves to the engine itself.
    std::optional<ResolvedEngine> backup;
    ChipTier chipTier = ChipTier::intel;
    int unifiedMemoryGB = 0;

    static TranscriptionChainPlan decide(const EngineSettings& settings, ChipTier chipTier, int unifiedMemoryGB);

    // The backup in the chain: Whisper where the backup setting gives the engine itself.
    ResolvedEngine backupTranscriber() const { return backup.value_or(ResolvedEngine::whisper); }
    bool qwenBelowGate() const;
    // The backup line, then the engine line (and the warning for Qwen3 below its gate).
    void log() const;
};

}  // namespace quillary::ui
