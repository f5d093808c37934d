#include "Qwen3ASR/Alignment/Qwen3ForcedAligner.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <sstream>

#include <fmt/format.h>

#include "AudioCommon/Audio/AudioFileLoader.hpp"
#include "AudioCommon/Errors/AudioModelError.hpp"
#include "Platform/MLX/Ops/Indexing.hpp"
#include "Platform/MLX/Ops/Reductions.hpp"
#include "Platform/MLX/Ops/Shapes.hpp"
#include "Qwen3ASR/Alignment/ForcedAlignerVariant.hpp"
#include "Qwen3ASR/Alignment/TimestampCorrection.hpp"
#include "Qwen3ASR/Decoder/FloatTextModel.hpp"
#include "Qwen3ASR/Decoder/QuantizedTextModel.hpp"
#include "Qwen3ASR/Model/LanguageNames.hpp"
#include "Qwen3ASR/Model/Qwen3ASRTokens.hpp"
#include "Qwen3ASR/Weights/WeightLoader.hpp"

namespace qwen3asr {

namespace fs = std::filesystem;
namespace mlx = platform::mlx;
namespace downloader = audiocommon::HuggingFaceDownloader;
using audiocommon::AlignedWord;
using audiocommon::AudioModelError;

namespace {

constexpr std::int64_t kRate = 16000;

void report(const Qwen3ForcedAligner::ProgressHandler& handler, double fraction, const std::string& status) {
    if (handler) handler(fraction, status);
}

std::string listText(const std::vector<std::int32_t>& values, std::size_t begin, std::size_t end) {
    std::ostringstream out;
    out << "[";
    for (std::size_t i = begin; i < end; ++i) out << (i > begin ? ", " : "") << values[i];
    out << "]";
    return out.str();
}

void printDebugLines(const std::vector<std::int32_t>& raw, const std::vector<std::int32_t>& corrected,
                     std::int64_t audioTokens) {
    const char* flag = std::getenv("ALIGN_DEBUG");
    if (!flag || std::string(flag) != "1") return;
    const std::size_t head = std::min<std::size_t>(10, raw.size()), tail = raw.size() - std::min<std::size_t>(60, raw.size());
    std::cout << "[align-debug] indices=" << raw.size() << " numAudioTokens=" << audioTokens << "\n"
              << "[align-debug] first 10 raw:       " << listText(raw, 0, head) << "\n"
              << "[align-debug] first 10 corrected: " << listText(corrected, 0, head) << "\n"
              << "[align-debug] last 60 raw:       " << listText(raw, tail, raw.size()) << "\n"
              << "[align-debug] last 60 corrected: " << listText(corrected, tail, corrected.size()) << std::endl;
}

// Words that no pass could place, spread evenly from `from` to `to` seconds.
void appendSpread(std::vector<AlignedWord>& result, const std::vector<std::string>& words, std::size_t first,
                  float from, float to) {
    const std::size_t count = words.size() - std::min(first, words.size());
    if (count == 0) return;
    const float width = std::max(0.0f, to - from) / static_cast<float>(count);
    for (std::size_t k = 0; k < count; ++k)
        result.push_back({words[first + k], from + width * static_cast<float>(k), from + width * static_cast<float>(k + 1)});
}

}  // namespace

Qwen3ForcedAligner::Qwen3ForcedAligner(const Qwen3AudioEncoderConfig& audioConfig, const TextDecoderConfig& textConfig,
                                       std::int64_t classifyNum, bool useFloatTextDecoder)
    : audioEncoder_(std::make_shared<Qwen3AudioEncoder>(audioConfig)),
      classifyHead_(std::make_shared<mlxcommon::Linear>(textConfig.hiddenSize, classifyNum, true)),
      config_(AudioEncoderConfig(), TextDecoderConfig()) {
    if (useFloatTextDecoder)
        textDecoder_ = std::make_shared<FloatTextModel>(textConfig);
    else
        textDecoder_ = std::make_shared<QuantizedTextModel>(textConfig);
    config_.classifyNum = classifyNum;
}

std::shared_ptr<Qwen3ForcedAligner> Qwen3ForcedAligner::fromPretrained(const std::string& modelId,
                                                                       const std::optional<fs::path>& cacheDir,
                                                                       bool offlineMode,
                                                                       const ProgressHandler& progressHandler,
                                                                       const downloader::DownloadContext& context) {
    report(progressHandler, 0.0, "Downloading model...");
    const fs::path folder = cacheDir ? *cacheDir : downloader::getCacheDirectory(modelId, std::nullopt, "son-vale", context);
    downloader::downloadWeights(
        modelId, folder, {"vocab.json", "merges.txt", "tokenizer_config.json", "quantize_config.json"}, offlineMode,
        std::nullopt, [&](double p) { report(progressHandler, p * 0.8, "Downloading weights..."); }, context);
    report(progressHandler, 0.8, "Loading tokenizer...");
    const ForcedAlignerVariant variant = ForcedAlignerVariants::detectPackaging(folder)
                                             .value_or(ForcedAlignerVariants::detect(modelId).value_or(
                                                 ForcedAlignerVariant::mlx4bit));
    report(progressHandler, 0.85, "Loading audio encoder weights...");
    auto aligner = fromFolder(modelId, folder, Qwen3AudioEncoderConfig::forcedAligner(),
                              ForcedAlignerVariants::textConfig(variant),
                              ForcedAlignerVariants::usesFloatTextDecoder(variant));
    report(progressHandler, 1.0, "Ready");
    return aligner;
}

std::shared_ptr<Qwen3ForcedAligner> Qwen3ForcedAligner::fromFolder(const std::string& modelId, const fs::path& folder,
                                                                   const Qwen3AudioEncoderConfig& audioConfig,
                                                                   const TextDecoderConfig& textConfig,
                                                                   bool useFloatTextDecoder) {
    if (!fs::exists(folder / "vocab.json"))
        throw AudioModelError::modelLoadFailed(modelId, "the model folder " + folder.string() +
                                                            " has no vocab.json; delete the folder and download the model again");
    auto aligner = std::make_shared<Qwen3ForcedAligner>(audioConfig, textConfig, classCount, useFloatTextDecoder);
    aligner->tokenizer_ = std::make_shared<audiocommon::Qwen3Tokenizer>();
    aligner->tokenizer_->load(folder / "vocab.json");
    WeightLoader::loadForcedAlignerWeights(*aligner, folder);
    return aligner;
}

std::vector<float> Qwen3ForcedAligner::at16kHz(const std::vector<float>& audio, std::int64_t sampleRate) const {
    if (sampleRate < 1)
        throw AudioModelError::inferenceFailed("alignment", "the sample rate must be positive, not " +
                                                                std::to_string(sampleRate));
    return sampleRate == kRate ? audio : audiocommon::AudioFileLoader::resample(audio, sampleRate, kRate);
}

SlottedText Qwen3ForcedAligner::prepare(const std::string& text, const std::string& language) const {
    if (!tokenizer_)
        throw AudioModelError::inferenceFailed("alignment", "the tokenizer is not loaded; load the aligner with fromPretrained");
    SlottedText slotted = TextPreprocessor::prepareForAlignment(text, *tokenizer_, LanguageNames::modelLanguageName(language));
    if (slotted.words.empty()) std::cout << "Warning: no words found in text" << std::endl;
    return slotted;
}

std::vector<AlignedWord> Qwen3ForcedAligner::align(const std::vector<float>& audio, const std::string& text,
                                                   std::int64_t sampleRate, const std::optional<std::string>& language) {
    const SlottedText slotted = prepare(text, language.value_or("English"));
    if (slotted.words.empty()) return {};
    return alignSlotted(at16kHz(audio, sampleRate), slotted);
}

std::vector<std::int32_t> Qwen3ForcedAligner::buildPrompt(std::int64_t audioTokens, const std::vector<int>& transcript) {
    using namespace Qwen3ASRTokens;
    std::vector<std::int32_t> ids = {imStartTokenId, systemRoleTokenId, newlineTokenId, imEndTokenId, newlineTokenId,
                                     imStartTokenId, userRoleTokenId,   newlineTokenId, audioStartTokenId};
    ids.insert(ids.end(), static_cast<std::size_t>(audioTokens), audioTokenId);
    for (std::int32_t id : {audioEndTokenId, imEndTokenId, newlineTokenId, imStartTokenId, assistantRoleTokenId,
                            newlineTokenId})
        ids.push_back(id);
    ids.insert(ids.end(), transcript.begin(), transcript.end());
    return ids;
}

std::vector<AlignedWord> Qwen3ForcedAligner::alignSlotted(const std::vector<float>& samples,
                                                          const SlottedText& slotted) const {
    if (slotted.words.empty()) return {};
    if (static_cast<std::int64_t>(samples.size()) < WhisperFeatureExtractor::hopLength)
        throw AudioModelError::inferenceFailed("alignment", "the audio is shorter than 10 ms");
    MLXArray audioEmbeds =
        mlx::expandDims((*audioEncoder_)(mlx::expandDims(featureExtractor_.extractFeatures(samples), 0)), 0);
    const std::int64_t audioTokens = audioEmbeds.dim(1);
    const std::vector<std::int32_t> prompt = buildPrompt(audioTokens, slotted.tokenIds);
    const std::int64_t length = static_cast<std::int64_t>(prompt.size());
    const std::int64_t start = std::find(prompt.begin(), prompt.end(), Qwen3ASRTokens::audioTokenId) - prompt.begin();
    MLXArray embeds = textDecoder_->embeddings(MLXArray(prompt, {1, length}));
    MLXArray inputs = mlx::concatenate({mlx::sliceAxis(embeds, 1, 0, start), audioEmbeds.astype(embeds.dtype()),
                                        mlx::sliceAxis(embeds, 1, start + audioTokens, length)},
                                       1);
    MLXArray hidden = textDecoder_->decode(inputs, std::nullopt, std::nullopt).first;
    // Only the slot rows are classified; the others are never read.
    const std::int64_t transcriptStart = length - static_cast<std::int64_t>(slotted.tokenIds.size());
    std::vector<std::int32_t> rows;
    for (std::size_t p : slotted.timestampPositions) rows.push_back(static_cast<std::int32_t>(transcriptStart + p));
    MLXArray slots = mlx::take(mlx::squeeze(hidden, {0}), MLXArray(rows, {static_cast<std::int64_t>(rows.size())}), 0);
    MLXArray classes = mlx::argmax((*classifyHead_)(slots), -1);
    std::vector<std::int32_t> raw;
    for (std::uint32_t c : classes.toVector<std::uint32_t>()) raw.push_back(static_cast<std::int32_t>(c));
    const std::vector<std::int32_t> corrected = TimestampCorrection::enforceMonotonicity(raw);
    printDebugLines(raw, corrected, audioTokens);
    std::vector<AlignedWord> words;
    for (std::size_t j = 0; j < slotted.words.size() && 2 * j + 1 < corrected.size(); ++j) {
        const float begin = config_.timestampSegmentTime * static_cast<float>(corrected[2 * j]);
        const float end = config_.timestampSegmentTime * static_cast<float>(corrected[2 * j + 1]);
        words.push_back({slotted.words[j], begin, std::max(begin, end)});
    }
    return words;
}

std::vector<AlignedWord> Qwen3ForcedAligner::alignLong(const std::vector<float>& audio, const std::string& text,
                                                       std::int64_t sampleRate, const std::string& language,
                                                       const MessageHandler& progressHandler) {
    std::vector<AlignedWord> result;
    if (audio.empty() || text.empty()) return result;
    const SlottedText all = prepare(text, language);
    if (all.words.empty()) return result;
    const std::vector<float> samples = at16kHz(audio, sampleRate);
    const std::int64_t total = static_cast<std::int64_t>(samples.size());
    const std::int64_t passLength = static_cast<std::int64_t>(passSeconds * kRate);
    std::int64_t start = 0;
    std::size_t firstWord = 0;
    float offset = 0;
    for (int pass = 1; firstWord < all.words.size() && total - start >= WhisperFeatureExtractor::hopLength; ++pass) {
        const std::int64_t end = std::min(total, start + passLength);
        const std::vector<AlignedWord> words =
            alignSlotted(std::vector<float>(samples.begin() + start, samples.begin() + end), all.suffix(firstWord));
        if (words.empty()) break;
        const float remaining = static_cast<float>(total - start) / static_cast<float>(kRate);
        const std::size_t plateau = findTrailingPlateauStart(words, 0.1f, 5);
        if (remaining <= 240.0f || words.size() < 10 || plateau == words.size()) {
            std::vector<AlignedWord> shifted = offsetWords(words, offset);
            result.insert(result.end(), shifted.begin(), shifted.end());
            return result;
        }
        if (plateau == 0) break;
        const float cut = words[plateau - 1].endTime;
        const std::int64_t cutSample = static_cast<std::int64_t>(cut * static_cast<float>(kRate));
        std::vector<AlignedWord> kept = offsetWords(std::vector<AlignedWord>(words.begin(), words.begin() + plateau), offset);
        result.insert(result.end(), kept.begin(), kept.end());
        firstWord += plateau;
        if (cutSample <= 0 || cutSample >= end - start) break;
        const float left = static_cast<float>(total - start - cutSample) / static_cast<float>(kRate);
        if (left < 5.0f) break;
        if (progressHandler)
            progressHandler(fmt::format("Audio {:.1f}s saturated after word {} ({:.1f}s); chunking remaining {:.1f}s (pass {})",
                                        remaining, plateau, cut, left, pass + 1));
        offset += cut;
        start += cutSample;
    }
    const float placedEnd = result.empty() ? 0.0f : result.back().endTime;
    appendSpread(result, all.words, firstWord, placedEnd, static_cast<float>(total) / static_cast<float>(kRate));
    return result;
}

std::vector<AlignedWord> Qwen3ForcedAligner::offsetWords(const std::vector<AlignedWord>& words, float offset) {
    if (offset == 0) return words;
    std::vector<AlignedWord> shifted = words;
    for (AlignedWord& word : shifted) {
        word.startTime += offset;
        word.endTime += offset;
    }
    return shifted;
}

std::size_t Qwen3ForcedAligner::findTrailingPlateauStart(const std::vector<AlignedWord>& words, float tolerance,
                                                         std::size_t minSize) {
    const std::size_t n = words.size();
    if (minSize >= n) return n;
    std::size_t start = n - 1;
    while (start > 0 && std::abs(words[start].startTime - words[start - 1].startTime) < tolerance) --start;
    return n - start < minSize ? n : start;
}

}  // namespace qwen3asr
