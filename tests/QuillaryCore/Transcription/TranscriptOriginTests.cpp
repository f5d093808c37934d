#include "QuillaryCore/Transcription/TranscriptOrigin.hpp"

#include <gtest/gtest.h>

using namespace quillary;
using Kind = TranscriptOrigin::CaptionKind;

TEST(TranscriptOrigin, StoresAndParsesBack) {
    const TranscriptOrigin values[] = {
        TranscriptOrigin::captions(Kind::manual),
        TranscriptOrigin::captions(Kind::automatic),
        TranscriptOrigin::asr("parakeet", "v3", false),
        TranscriptOrigin::whisper("large-v3-turbo", true),
        TranscriptOrigin::ocr(),
    };
    const char* stored[] = {"captions:manual", "captions:auto", "asr:parakeet:v3", "asr:whisper:large-v3-turbo:fast",
                            "ocr"};
    for (size_t i = 0; i < std::size(values); ++i) {
        EXPECT_EQ(values[i].storageString(), stored[i]);
        EXPECT_EQ(TranscriptOrigin::parse(std::string(stored[i])), values[i]) << stored[i];
    }
}

TEST(TranscriptOrigin, ParsesLenientlyWhereTheStoredFormIsLoose) {
    EXPECT_EQ(TranscriptOrigin::parse(std::string("captions:Manual")), TranscriptOrigin::captions(Kind::automatic));
    EXPECT_EQ(TranscriptOrigin::parse(std::string("captions:")), TranscriptOrigin::captions(Kind::automatic));
    EXPECT_EQ(TranscriptOrigin::parse(std::string("captions")), TranscriptOrigin::captions(Kind::automatic));
    EXPECT_EQ(TranscriptOrigin::parse(std::string("asr:parakeet:fast")), TranscriptOrigin::asr("parakeet", "fast", true));
    EXPECT_EQ(TranscriptOrigin::parse(std::string("whisper:large-v3:fast")),
              TranscriptOrigin::asr("whisper", "large-v3", true));
    EXPECT_EQ(TranscriptOrigin::parse(std::string("ocr:anything")), TranscriptOrigin::ocr());
    EXPECT_EQ(TranscriptOrigin::parse(std::string("OCR")), std::nullopt);
    EXPECT_EQ(TranscriptOrigin::parse(std::string("")), std::nullopt);
    EXPECT_EQ(TranscriptOrigin::parse(std::nullopt), std::nullopt);
}

TEST(TranscriptOrigin, AnAsrValueWithoutEngineAndModelDoesNotRoundTrip) {
    TranscriptOrigin bare{TranscriptOrigin::Method::asr, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    EXPECT_EQ(bare.storageString(), "asr::");
    auto parsed = TranscriptOrigin::parse(bare.storageString());
    ASSERT_TRUE(parsed);
    EXPECT_EQ(*parsed, TranscriptOrigin::asr("", "", false));
    EXPECT_NE(*parsed, bare);
}

TEST(TranscriptOrigin, DisplayLabels) {
    EXPECT_EQ(TranscriptOrigin::asr("whisper", "openai_whisper-large-v3", true).displayLabel(),
              "Whisper \u00B7 large-v3 \u00B7 fast");
    EXPECT_EQ(TranscriptOrigin::asr("parakeet", "", false).displayLabel(), "Parakeet");
    EXPECT_EQ(TranscriptOrigin::asr("Qwen", "Qwen3-ASR-0.6B", false).displayLabel(), "Qwen3-ASR \u00B7 Qwen3-ASR-0.6B");
    EXPECT_EQ(TranscriptOrigin::asr("MyEngine", "whisper-tiny", false).displayLabel(), "MyEngine \u00B7 tiny");
    TranscriptOrigin bare{TranscriptOrigin::Method::asr, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    EXPECT_EQ(bare.displayLabel(), "Speech-to-text");
    EXPECT_EQ(TranscriptOrigin::captions(Kind::manual).displayLabel(), "Captions \u00B7 author-provided");
    EXPECT_EQ(TranscriptOrigin::captions(Kind::automatic).displayLabel(), "Captions \u00B7 auto-generated");
    EXPECT_EQ(TranscriptOrigin::ocr().displayLabel(), "Image OCR \u00B7 Tesseract");
}
