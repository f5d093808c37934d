#include "QuillaryCore/Transcription/EngineSelector.hpp"

#include <gtest/gtest.h>

using namespace quillary;
using Pref = TranscriptionEngine;

TEST(EngineSelector, ResolvesByChipTier) {
    EXPECT_EQ(EngineSelector::resolve(Pref::automatic, ChipTier::base, 8), ResolvedEngine::parakeet);
    EXPECT_EQ(EngineSelector::resolve(Pref::automatic, ChipTier::intel, 8), ResolvedEngine::whisper);
    EXPECT_EQ(EngineSelector::resolve(Pref::parakeet, ChipTier::intel, 64), ResolvedEngine::whisper);
    EXPECT_EQ(EngineSelector::resolve(Pref::parakeet, ChipTier::ultra, 64), ResolvedEngine::parakeet);
    EXPECT_EQ(EngineSelector::resolve(Pref::whisper, ChipTier::max, 64), ResolvedEngine::whisper);
    EXPECT_EQ(EngineSelector::resolve(Pref::qwen, ChipTier::intel, 8), ResolvedEngine::qwen);
    EXPECT_EQ(EngineSelector::resolve(Pref::automatic, ChipTier::ultra, 192), ResolvedEngine::parakeet);
}

TEST(EngineSelector, QwenGate) {
    EXPECT_TRUE(EngineSelector::explicitQwenNeedsConfirmation(Pref::qwen, ChipTier::intel, 8));
    EXPECT_FALSE(EngineSelector::explicitQwenNeedsConfirmation(Pref::qwen, ChipTier::max, 24));
    EXPECT_TRUE(EngineSelector::explicitQwenNeedsConfirmation(Pref::qwen, ChipTier::max, 23));
    EXPECT_FALSE(EngineSelector::explicitQwenNeedsConfirmation(Pref::automatic, ChipTier::intel, 0));
    EXPECT_TRUE(EngineSelector::autoQualifiesForQwen(ChipTier::ultra, 192));
    EXPECT_FALSE(EngineSelector::autoQualifiesForQwen(ChipTier::base, 192));
}

TEST(EngineSelector, BackupIsAbsentWhenItResolvesToThePrimary) {
    EXPECT_EQ(EngineSelector::resolveFallback(Pref::automatic, Pref::whisper, ChipTier::intel, 16), std::nullopt);
    EXPECT_EQ(EngineSelector::resolveFallback(Pref::automatic, Pref::whisper, ChipTier::pro, 16), ResolvedEngine::whisper);
    EXPECT_EQ(EngineSelector::resolveFallback(Pref::qwen, Pref::parakeet, ChipTier::pro, 16), ResolvedEngine::parakeet);
    EXPECT_EQ(EngineSelector::resolveFallback(Pref::qwen, Pref::parakeet, ChipTier::intel, 16), ResolvedEngine::whisper);
    for (auto tier : {ChipTier::intel, ChipTier::base, ChipTier::ultra}) {
        EXPECT_EQ(EngineSelector::resolveFallback(Pref::parakeet, Pref::automatic, tier, 16), std::nullopt);
    }
}

TEST(EngineSelector, RawValuesAreExact) {
    EXPECT_EQ(transcriptionEngineFromRawValue("auto"), Pref::automatic);
    EXPECT_EQ(transcriptionEngineFromRawValue("parakeet"), Pref::parakeet);
    for (const char* text : {"Auto", " whisper", "", "Whisper"}) {
        EXPECT_EQ(transcriptionEngineFromRawValue(text), std::nullopt) << text;
    }
    EXPECT_EQ(resolvedEngineFromRawValue("auto"), std::nullopt);
    EXPECT_EQ(chipTierFromRawValue("ultra"), ChipTier::ultra);
}
