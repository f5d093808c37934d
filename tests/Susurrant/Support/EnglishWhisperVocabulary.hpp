#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace susurrant::testing {

// The special ids of Whisper's English-only vocabulary.
inline constexpr int kEndOfText = 50256;
inline constexpr int kStartOfTranscript = 50257;
inline constexpr int kEnglish = 50258;
inline constexpr int kTranslate = 50357;
inline constexpr int kTranscribe = 50358;
inline constexpr int kStartOfPrevious = 50360;
inline constexpr int kNoSpeech = 50361;
inline constexpr int kNoTimestamps = 50362;
inline constexpr int kTimeBegin = 50363;
inline constexpr int kVocabularySize = 51864;

// Writes tokenizer.json and tokenizer_config.json of the English-only
// Whisper vocabulary into `folder`: the GPT-2 byte-level BPE of the fetched
// assets and the Whisper special tokens after it. Without
// "<|startofprev|>" when asked, to check the fixed fallback id. Throws
// std::runtime_error without the fetched assets. The benchmarks use it too.
void writeEnglishWhisperTokenizer(const std::filesystem::path& folder, bool withStartOfPrevious = true);

// The ids of whole tokens of the fetched GPT-2 vocabulary, each written as
// the text it stands for (" river"). Throws std::runtime_error for a text
// that is no single token, and without the fetched assets.
std::vector<int> englishTokenIDs(const std::vector<std::string>& tokens);

}  // namespace susurrant::testing
