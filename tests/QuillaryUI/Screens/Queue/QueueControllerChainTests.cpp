#include "QuillaryUI/Screens/Queue/TranscriptionChainPlan.hpp"

#include <gtest/gtest.h>

#include "QuillaryCore/Diagnostics/LogStore.hpp"

namespace quillary::ui {
namespace {

// The lines of the component logged since `since`, "message key=value …".
std::vector<std::string> linesSince(std::chrono::system_clock::time_point since) {
    std::vector<std::string> lines;
    for (const LogLine& line : LogStore::shared().snapshot()) {
        if (line.date < since || line.component != "QueueController") continue;
        std::string text = line.message;
        for (const auto& [key, value] : line.context) text += " " + key + "=" + value;
        lines.push_back(text);
    }
    return lines;
}

TEST(TranscriptionChainPlanTest, EngineAndBackupByTheSettingsAndTheChip) {
    struct Case {
        std::string engine;
        std::string fallback;
        ChipTier chip;
        int memory;
        ResolvedEngine chosen;
        ResolvedEngine backup;
        std::vector<std::string> lines;
    };
    const std::string parakeetLine = "Transcription engine: Parakeet-TDT v3 (routing: ∉25 → backup, verify → backup)";
    const std::vector<Case> cases{
        // An Intel processor: automatic and Parakeet give Whisper.
        {"auto", "whisper", ChipTier::intel, 16, ResolvedEngine::whisper, ResolvedEngine::whisper,
         {"Transcription backup engine fallbackPref=whisper resolved=none (== primary)",
          "Transcription engine: Whisper pref=auto"}},
        {"parakeet", "whisper", ChipTier::intel, 64, ResolvedEngine::whisper, ResolvedEngine::whisper,
         {"Transcription backup engine fallbackPref=whisper resolved=none (== primary)",
          "Transcription engine: Whisper pref=parakeet"}},
        {"parakeet", "parakeet", ChipTier::intel, 64, ResolvedEngine::whisper, ResolvedEngine::whisper,
         {"Transcription backup engine fallbackPref=parakeet resolved=none (== primary)",
          "Transcription engine: Whisper pref=parakeet"}},
        {"gibberish", "qwen", ChipTier::intel, 64, ResolvedEngine::whisper, ResolvedEngine::qwen,
         {"Transcription backup engine fallbackPref=qwen resolved=qwen", "Transcription engine: Whisper pref=auto"}},
        {"whisper", "whisper", ChipTier::pro, 32, ResolvedEngine::whisper, ResolvedEngine::whisper,
         {"Transcription backup engine fallbackPref=whisper resolved=none (== primary)",
          "Transcription engine: Whisper pref=whisper"}},
        // Apple chips: Parakeet behind the language routing, the backup in the Whisper place.
        {"auto", "qwen", ChipTier::base, 8, ResolvedEngine::parakeet, ResolvedEngine::qwen,
         {"Transcription backup engine fallbackPref=qwen resolved=qwen", parakeetLine + " pref=auto"}},
        {"parakeet", "nonsense", ChipTier::max, 64, ResolvedEngine::parakeet, ResolvedEngine::whisper,
         {"Transcription backup engine fallbackPref=whisper resolved=whisper", parakeetLine + " pref=parakeet"}},
        // Qwen3: the real fallback is named; the warning below the gate only.
        {"qwen", "parakeet", ChipTier::pro, 32, ResolvedEngine::qwen, ResolvedEngine::parakeet,
         {"Transcription backup engine fallbackPref=parakeet resolved=parakeet",
          "Transcription engine: Qwen3-ASR (fallback → Parakeet) pref=qwen chip=pro ramGB=32"}},
        {"qwen", "whisper", ChipTier::base, 16, ResolvedEngine::qwen, ResolvedEngine::whisper,
         {"Transcription backup engine fallbackPref=whisper resolved=whisper",
          "Transcription engine: Qwen3-ASR (fallback → Whisper) pref=qwen chip=base ramGB=16",
          "Qwen forced on an under-gate Mac (< 24 GB / non-Pro) — swap risk; falls back to Whisper on load failure "
          "chip=base ramGB=16"}},
        {"qwen", "qwen", ChipTier::ultra, 23, ResolvedEngine::qwen, ResolvedEngine::whisper,
         {"Transcription backup engine fallbackPref=qwen resolved=none (== primary)",
          "Transcription engine: Qwen3-ASR (fallback → Whisper) pref=qwen chip=ultra ramGB=23",
          "Qwen forced on an under-gate Mac (< 24 GB / non-Pro) — swap risk; falls back to Whisper on load failure "
          "chip=ultra ramGB=23"}},
        {"qwen", "parakeet", ChipTier::intel, 64, ResolvedEngine::qwen, ResolvedEngine::whisper,
         {"Transcription backup engine fallbackPref=parakeet resolved=whisper",
          "Transcription engine: Qwen3-ASR (fallback → Whisper) pref=qwen chip=intel ramGB=64",
          "Qwen forced on an under-gate Mac (< 24 GB / non-Pro) — swap risk; falls back to Whisper on load failure "
          "chip=intel ramGB=64"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.engine + " / " + c.fallback + " on " + rawValue(c.chip));
        EngineSettings settings;
        settings.transcriptionEngine = c.engine;
        settings.fallbackEngine = c.fallback;
        const auto since = std::chrono::system_clock::now();
        const TranscriptionChainPlan plan = TranscriptionChainPlan::decide(settings, c.chip, c.memory);
        EXPECT_EQ(plan.engine, c.chosen);
        EXPECT_EQ(plan.backupTranscriber(), c.backup);
        plan.log();
        EXPECT_EQ(linesSince(since), c.lines);
    }
}

TEST(TranscriptionChainPlanTest, WithoutSettingsTheChainTakesItsOwnDefaults) {
    const EngineSettings none = EngineSettings::from(std::nullopt);
    EXPECT_EQ(none.whisperModel, "");
    EXPECT_EQ(none.transcriptionEngine, "auto");
    EXPECT_EQ(none.fallbackEngine, "whisper");
    EXPECT_EQ(none.qwenModel, "1.7B-8bit");
    EXPECT_TRUE(none.qwenForcedAlign);
    Settings settings;
    settings.transcriptionEngine = "qwen";
    settings.qwenForcedAlign = false;
    const EngineSettings read = EngineSettings::from(settings);
    EXPECT_EQ(read.transcriptionEngine, "qwen");
    EXPECT_FALSE(read.qwenForcedAlign);
    EXPECT_EQ(read.whisperModel, settings.whisperModel);
}

}  // namespace
}  // namespace quillary::ui
