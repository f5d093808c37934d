#include "QuillaryUI/Screens/Queue/TranscriptionChainPlan.hpp"

#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Transcription/EngineSelector.hpp"

namespace quillary::ui {
namespace {

constexpr const char* kComponent = "QueueController";

std::string displayName(ResolvedEngine engine) {
    switch (engine) {
        case ResolvedEngine::whisper: return "Whisper";
        case ResolvedEngine::qwen: return "Qwen3-ASR";
        case ResolvedEngine::parakeet: return "Parakeet";
    }
    return "Whisper";
}

}  // namespace

EngineSettings EngineSettings::from(const std::optional<Settings>& settings) {
    if (!settings) return {};
    return {settings->whisperModel, settings->transcriptionEngine, settings->fallbackEngine, settings->qwenModel,
            settings->qwenForcedAlign};
}

TranscriptionChainPlan TranscriptionChainPlan::decide(const EngineSettings& settings, ChipTier chipTier,
                                                      int unifiedMemoryGB) {
    TranscriptionChainPlan plan;
    plan.preference =
        transcriptionEngineFromRawValue(settings.transcriptionEngine).value_or(TranscriptionEngine::automatic);
    plan.backupPreference =
        transcriptionEngineFromRawValue(settings.fallbackEngine).value_or(TranscriptionEngine::whisper);
    plan.engine = EngineSelector::resolve(plan.preference, chipTier, unifiedMemoryGB);
    plan.backup = EngineSelector::resolveFallback(plan.preference, plan.backupPreference, chipTier, unifiedMemoryGB);
    plan.chipTier = chipTier;
    plan.unifiedMemoryGB = unifiedMemoryGB;
    return plan;
}

bool TranscriptionChainPlan::qwenBelowGate() const {
    return engine == ResolvedEngine::qwen && !EngineSelector::autoQualifiesForQwen(chipTier, unifiedMemoryGB);
}

void TranscriptionChainPlan::log() const {
    Log::info(kComponent, "Transcription backup engine",
              {{"fallbackPref", std::string(rawValue(backupPreference))},
               {"resolved", backup ? std::string(rawValue(*backup)) : "none (== primary)"}});
    const std::string pref(rawValue(preference));
    switch (engine) {
        case ResolvedEngine::whisper:
            Log::info(kComponent, "Transcription engine: Whisper", {{"pref", pref}});
            return;
        case ResolvedEngine::parakeet:
            Log::info(kComponent, "Transcription engine: Parakeet-TDT v3 (routing: ∉25 → backup, verify → backup)",
                      {{"pref", pref}});
            return;
        case ResolvedEngine::qwen: {
            const LogContext machine{{"chip", rawValue(chipTier)}, {"ramGB", std::to_string(unifiedMemoryGB)}};
            LogContext context{{"pref", pref}};
            context.insert(context.end(), machine.begin(), machine.end());
            // The fallback named is the one that runs, never a fixed "Whisper".
            Log::info(kComponent, "Transcription engine: Qwen3-ASR (fallback → " + displayName(backupTranscriber()) + ")",
                      context);
            if (qwenBelowGate()) {
                Log::warn(kComponent,
                          "Qwen forced on an under-gate Mac (< 24 GB / non-Pro) — swap risk; falls back to " +
                              displayName(backupTranscriber()) + " on load failure",
                          machine);
            }
            return;
        }
    }
}

}  // namespace quillary::ui
