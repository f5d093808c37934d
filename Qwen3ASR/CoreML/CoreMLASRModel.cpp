#include "Qwen3ASR/CoreML/CoreMLASRModel.hpp"

#include <chrono>
#include <cstdlib>
#include <iostream>

#include <fmt/format.h>

#include "AudioCommon/Audio/AudioFileLoader.hpp"
#include "AudioCommon/Errors/AudioModelError.hpp"
#include "Platform/MLX/Ops/Indexing.hpp"
#include "Platform/MLX/Ops/Shapes.hpp"
#include "Qwen3ASR/Model/AudioWindows.hpp"
#include "Qwen3ASR/Model/LanguageNames.hpp"
#include "Qwen3ASR/Model/Qwen3ASRModel.hpp"
#include "Qwen3ASR/Model/Qwen3ASRTokens.hpp"

namespace qwen3asr {

namespace fs = std::filesystem;
namespace coreml = platform::coreml;
namespace mlx = platform::mlx;
namespace downloader = audiocommon::HuggingFaceDownloader;
using audiocommon::AudioModelError;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::int64_t kRate = 16000;

void report(const CoreMLASRModel::ProgressHandler& handler, double fraction, const std::string& status) {
    if (handler) handler(fraction, status);
}

double millisecondsBetween(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

bool profiling() {
    const char* flag = std::getenv("COREML_ASR_PROFILE");
    return flag && std::string(flag) == "1";
}

std::vector<float> at16kHz(const std::vector<float>& audio, std::int64_t sampleRate) {
    if (sampleRate < 1)
        throw AudioModelError::inferenceFailed("CoreML transcription", "the sample rate must be positive, not " +
                                                                           std::to_string(sampleRate));
    return sampleRate == kRate ? audio : audiocommon::AudioFileLoader::resample(audio, sampleRate, kRate);
}

}  // namespace

CoreMLASRModel::CoreMLASRModel(std::shared_ptr<CoreMLASREncoder> encoder, std::shared_ptr<CoreMLTextDecoder> decoder,
                               std::shared_ptr<audiocommon::Qwen3Tokenizer> tokenizer)
    : encoder_(std::move(encoder)), decoder_(std::move(decoder)), tokenizer_(std::move(tokenizer)) {}

std::shared_ptr<CoreMLASRModel> CoreMLASRModel::fromPretrained(
    const std::string& encoderModelId, const std::string& decoderModelId, const std::string& tokenizerModelId,
    coreml::MLComputeUnits encoderComputeUnits, coreml::MLComputeUnits decoderComputeUnits,
    const std::optional<fs::path>& cacheDir, bool offlineMode, const ProgressHandler& progressHandler) {
    auto folderFor = [&](const std::string& id) {
        return cacheDir ? *cacheDir : downloader::getCacheDirectory(id, std::nullopt, "son-vale");
    };
    report(progressHandler, 0.0, "Loading CoreML encoder...");
    const fs::path encoderFolder = folderFor(encoderModelId);
    report(progressHandler, 0.0, "Downloading CoreML encoder...");
    downloader::downloadWeights(encoderModelId, encoderFolder, {"encoder.mlmodelc/**", "config.json"}, offlineMode,
                                std::nullopt,
                                [&](double p) { report(progressHandler, 0.24 * p, "Downloading CoreML encoder..."); });
    report(progressHandler, 0.27, "Loading CoreML encoder...");
    auto encoder = CoreMLASREncoder::load(encoderFolder, encoderComputeUnits);
    report(progressHandler, 0.3, "Ready");
    report(progressHandler, 0.3, "Loading CoreML decoder...");
    const fs::path decoderFolder = folderFor(decoderModelId);
    report(progressHandler, 0.3, "Downloading CoreML decoder...");
    downloader::downloadWeights(
        decoderModelId, decoderFolder,
        {"embedding.mlmodelc/**", "decoder_part1.mlmodelc/**", "decoder_part2.mlmodelc/**", "config.json"},
        offlineMode, std::nullopt,
        [&](double p) { report(progressHandler, 0.3 + 0.4 * p, "Downloading CoreML decoder..."); });
    report(progressHandler, 0.75, "Loading CoreML decoder...");
    auto decoder = CoreMLTextDecoder::load(decoderFolder, decoderComputeUnits);
    report(progressHandler, 0.8, "Ready");
    report(progressHandler, 0.8, "Loading tokenizer...");
    const fs::path tokenizerFolder = folderFor(tokenizerModelId);
    downloader::downloadWeights(tokenizerModelId, tokenizerFolder, {"vocab.json", "merges.txt", "tokenizer_config.json"},
                                offlineMode);
    if (!fs::exists(tokenizerFolder / "vocab.json"))
        throw AudioModelError::modelLoadFailed(tokenizerModelId, "the folder " + tokenizerFolder.string() +
                                                                     " has no vocab.json; delete it and download the model again");
    auto tokenizer = std::make_shared<audiocommon::Qwen3Tokenizer>();
    tokenizer->load(tokenizerFolder / "vocab.json");
    report(progressHandler, 1.0, "Ready");
    return std::make_shared<CoreMLASRModel>(std::move(encoder), std::move(decoder), std::move(tokenizer));
}

void CoreMLASRModel::warmUp() const {
    encoder_->warmUp();
    decoder_->warmUp();
}

std::vector<std::int32_t> CoreMLASRModel::promptPrefix() {
    using namespace Qwen3ASRTokens;
    return {imStartTokenId, systemRoleTokenId, newlineTokenId, imEndTokenId, newlineTokenId,
            imStartTokenId, userRoleTokenId,   newlineTokenId, audioStartTokenId};
}

std::vector<std::int32_t> CoreMLASRModel::promptSuffix(const std::optional<std::string>& language) const {
    using namespace Qwen3ASRTokens;
    std::vector<std::int32_t> ids = {audioEndTokenId, imEndTokenId, newlineTokenId,
                                     imStartTokenId,  assistantRoleTokenId, newlineTokenId};
    if (language && !language->empty() && tokenizer_)
        for (int id : tokenizer_->encode("language " + LanguageNames::modelLanguageName(*language))) ids.push_back(id);
    ids.push_back(asrPromptEndTokenId);
    return ids;
}

std::string CoreMLASRModel::transcribe(const std::vector<float>& audio, std::int64_t sampleRate,
                                       const std::optional<std::string>& language) {
    return transcribe(audio, sampleRate, language, 448);
}

std::string CoreMLASRModel::transcribeBackgroundSafe(const std::vector<float>& audio, std::int64_t sampleRate,
                                                     const std::optional<std::string>& language) {
    return transcribeWithoutMLX(audio, sampleRate, language, 448);
}

std::string CoreMLASRModel::transcribe(const std::vector<float>& audio, std::int64_t sampleRate,
                                       const std::optional<std::string>& language, std::int64_t maxTokens) {
    const std::vector<float> samples = at16kHz(audio, sampleRate);
    std::string joined;
    for (const auto& [start, end] : AudioWindows::split(samples, kRate, 30.0)) {
        if (end - start < WhisperFeatureExtractor::hopLength) continue;
        const std::string part = transcribeWindow(std::vector<float>(samples.begin() + start, samples.begin() + end),
                                                  language, maxTokens, true);
        if (part.empty()) continue;
        joined += (joined.empty() ? "" : " ") + part;
    }
    if (profiling())
        std::cout << "[COREML-ASR-PROFILE] audio=" << static_cast<double>(audio.size()) / static_cast<double>(sampleRate)
                  << "s windows=" << AudioWindows::split(samples, kRate, 30.0).size() << std::endl;
    return joined;
}

std::string CoreMLASRModel::transcribeWithoutMLX(const std::vector<float>& audio, std::int64_t sampleRate,
                                                 const std::optional<std::string>& language, std::int64_t maxTokens) {
    const std::vector<float> samples = at16kHz(audio, sampleRate);
    std::string joined;
    for (const auto& [start, end] : AudioWindows::split(samples, kRate, 30.0)) {
        if (end - start < WhisperFeatureExtractor::hopLength) continue;
        const std::string part = transcribeWindow(std::vector<float>(samples.begin() + start, samples.begin() + end),
                                                  language, maxTokens, false);
        if (part.empty()) continue;
        joined += (joined.empty() ? "" : " ") + part;
    }
    return joined;
}

std::string CoreMLASRModel::transcribeWindow(const std::vector<float>& samples,
                                             const std::optional<std::string>& language, std::int64_t maxTokens,
                                             bool withMLX) {
    if (maxTokens < 1) throw AudioModelError::inferenceFailed("CoreML transcription", "maxTokens must be at least 1");
    const auto start = Clock::now();
    std::int64_t rows = 0;
    std::optional<coreml::MLMultiArray> logits;
    Clock::time_point melDone, encoderDone, prefixDone, audioDone, suffixDone;
    decoder_->resetCache();
    if (withMLX) {
        mlx::MLXArray mel = featureExtractor_.extractFeatures(samples);
        melDone = Clock::now();
        auto [embeddings, length] = encoder_->encode(mel);
        if (embeddings.dim(-1) != decoder_->sizes().hiddenSize)
            throw AudioModelError::inferenceFailed(
                "CoreML transcription", "the encoder's rows are " + std::to_string(embeddings.dim(-1)) +
                                            " wide but the decoder takes " + std::to_string(decoder_->sizes().hiddenSize));
        rows = std::min(length, embeddings.dim(1));
        encoderDone = Clock::now();
        decoder_->decoderPrefillTokens(promptPrefix());
        prefixDone = Clock::now();
        const std::vector<float> flat = embeddings.toVector<float>();
        for (std::int64_t row = 0; row < rows; row += decoder_->prefillBatchSize())
            decoder_->decoderPrefill(flat, row, std::min(rows - row, decoder_->prefillBatchSize()));
        audioDone = Clock::now();
        logits = decoder_->decoderPrefillTokens(promptSuffix(language));
        suffixDone = Clock::now();
    } else {
        CoreMLASREncoder::EncodedAudio encoded = encoder_->encode(featureExtractor_.extractFeaturesRaw(samples));
        rows = std::min<std::int64_t>(encoded.outputLength, encoded.embeddings.shape().at(1));
        for (std::int32_t id : promptPrefix()) decoder_->decoderStep(decoder_->embed(id));
        for (std::int64_t row = 0; row < rows; ++row)
            decoder_->decoderStep(CoreMLTextDecoder::audioEmbeddingFromMultiArray(encoded.embeddings, row));
        for (std::int32_t id : promptSuffix(language)) logits = decoder_->decoderStep(decoder_->embed(id));
    }
    const std::vector<std::int32_t> tokens = generate(*logits, maxTokens);
    if (withMLX && profiling()) {
        const auto generated = static_cast<int>(tokens.size());
        const double audioMs = millisecondsBetween(prefixDone, audioDone), genMs = millisecondsBetween(suffixDone, Clock::now());
        std::cout << "[COREML-ASR-PROFILE] window=" << static_cast<double>(samples.size()) / kRate << "s gen=" << generated << "\n"
                  << fmt::format("[COREML-ASR-PROFILE] mel={:.0f}ms encoder={:.0f}ms prefix={:.0f}ms "
                                 "audio_prefill={:.0f}ms({}tok→{:.1f}ms/tok) suffix={:.0f}ms gen={:.0f}ms({}tok→{:.1f}ms/tok) "
                                 "total={:.0f}ms",
                                 millisecondsBetween(start, melDone), millisecondsBetween(melDone, encoderDone),
                                 millisecondsBetween(encoderDone, prefixDone), audioMs, rows,
                                 audioMs / static_cast<double>(std::max<std::int64_t>(rows, 1)),
                                 millisecondsBetween(audioDone, suffixDone), genMs, generated,
                                 genMs / std::max(generated, 1), millisecondsBetween(start, Clock::now()))
                  << std::endl;
    }
    return text(tokens);
}

std::vector<std::int32_t> CoreMLASRModel::generate(coreml::MLMultiArray logits, std::int64_t maxTokens) {
    std::int32_t first = CoreMLTextDecoder::argmax(logits);
    if (first == Qwen3ASRTokens::eosTokenId) first = CoreMLTextDecoder::argmax(logits, Qwen3ASRTokens::eosTokenId);
    std::vector<std::int32_t> tokens{first};
    while (static_cast<std::int64_t>(tokens.size()) < maxTokens && tokens.back() != Qwen3ASRTokens::eosTokenId) {
        logits = decoder_->decoderStep(decoder_->embed(tokens.back()));
        tokens.push_back(CoreMLTextDecoder::argmax(logits));
    }
    if (tokens.back() != Qwen3ASRTokens::eosTokenId && maxTokens > 1)
        throw AudioModelError::inferenceFailed(
            "CoreML transcription", "the text of a window reached the limit of " + std::to_string(maxTokens) +
                                        " tokens before its end; raise maxTokens so that no text is cut off");
    return tokens;
}

std::string CoreMLASRModel::text(const std::vector<std::int32_t>& tokens) const {
    if (!tokenizer_)
        throw AudioModelError::inferenceFailed("CoreML transcription", "the tokenizer is not loaded; load the model with fromPretrained");
    return Qwen3ASRModel::textAfterASRMarker(tokenizer_->decode(std::vector<int>(tokens.begin(), tokens.end())));
}

std::string CoreMLASRModel::transcribeWithCoreMLEncoder(const Qwen3ASRModel& model, const std::vector<float>& audio,
                                                        std::int64_t sampleRate, const std::optional<std::string>& language,
                                                        std::int64_t maxTokens, const CoreMLASREncoder& encoder) {
    if (!model.textDecoder())
        throw AudioModelError::inferenceFailed("CoreML encoder transcription", "the MLX text decoder is not loaded");
    const std::vector<float> samples = at16kHz(audio, sampleRate);
    std::string joined;
    for (const auto& [start, end] : AudioWindows::split(samples, kRate, 30.0)) {
        if (end - start < WhisperFeatureExtractor::hopLength) continue;
        auto [embeddings, rows] = encoder.encode(model.featureExtractor().extractFeatures(
            std::vector<float>(samples.begin() + start, samples.begin() + end)));
        Qwen3DecodingOptions options;
        options.language = language;
        options.maxTokens = maxTokens;
        const std::string part = model.generateText(mlx::sliceAxis(embeddings, 1, 0, rows), options);
        if (part.empty()) continue;
        joined += (joined.empty() ? "" : " ") + part;
    }
    return joined;
}

}  // namespace qwen3asr
