#include "Qwen3ASR/Model/Qwen3ASRModel.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "AudioCommon/Audio/AudioFileLoader.hpp"
#include "AudioCommon/Errors/AudioModelError.hpp"
#include "AudioCommon/Logging/AudioLog.hpp"
#include "MLXCommon/Memory/MetalBudget.hpp"
#include "Platform/MLX/Memory.hpp"
#include "Platform/MLX/Ops/Indexing.hpp"
#include "Platform/MLX/Ops/Shapes.hpp"
#include "Platform/System/MachineInfo.hpp"
#include "Platform/Unicode/Whitespace.hpp"
#include "Qwen3ASR/Model/ASRModelSize.hpp"
#include "Qwen3ASR/Model/AudioWindows.hpp"
#include "Qwen3ASR/Model/LanguageNames.hpp"
#include "Qwen3ASR/Model/Qwen3ASRMemory.hpp"
#include "Qwen3ASR/Model/Qwen3ASRTokens.hpp"
#include "Qwen3ASR/Model/Qwen3TokenDecoding.hpp"
#include "Qwen3ASR/Weights/WeightLoader.hpp"

namespace qwen3asr {

namespace fs = std::filesystem;
namespace mlx = platform::mlx;
namespace downloader = audiocommon::HuggingFaceDownloader;
using audiocommon::AudioModelError;

namespace {

constexpr std::uint64_t kGiB = 1ull << 30;

void report(const Qwen3ASRModel::ProgressHandler& handler, double fraction, const std::string& status) {
    if (handler) handler(fraction, status);
}

void append(std::vector<std::int32_t>& ids, std::initializer_list<std::int32_t> more) {
    ids.insert(ids.end(), more.begin(), more.end());
}

void appendEncoded(std::vector<std::int32_t>& ids, const std::vector<int>& encoded) {
    ids.insert(ids.end(), encoded.begin(), encoded.end());
}

}  // namespace

Qwen3ASRModel::Qwen3ASRModel(const Qwen3AudioEncoderConfig& audioConfig, const TextDecoderConfig& textConfig)
    : audioEncoder_(std::make_shared<Qwen3AudioEncoder>(audioConfig)), textConfig_(textConfig) {}

std::shared_ptr<Qwen3ASRModel> Qwen3ASRModel::fromPretrained(const std::string& modelId,
                                                             const std::optional<fs::path>& cacheDir, bool offlineMode,
                                                             const ProgressHandler& progressHandler,
                                                             const downloader::DownloadContext& context) {
    report(progressHandler, 0.0, "Downloading model...");
    const ASRModelSize size = ASRModelSizes::detect(modelId);
    const int bits = ASRModelSizes::detectBits(modelId);
    const bool large = size == ASRModelSize::large;
    if (large && platform::system::physicalMemoryBytes() < 24 * kGiB)
        Qwen3ASRMemory::emitLargeRAMWarning(platform::system::physicalMemoryBytes());
    const Qwen3ASRMemory::Snapshot before = Qwen3ASRMemory::take();
    const fs::path folder = cacheDir ? *cacheDir : downloader::getCacheDirectory(modelId, std::nullopt, "son-vale", context);
    downloader::downloadWeights(
        modelId, folder, {"vocab.json", "merges.txt", "tokenizer_config.json"}, offlineMode, std::nullopt,
        [&](double p) { report(progressHandler, p * 0.8, "Downloading weights..."); }, context);
    auto model = fromFolder(modelId, folder, ASRModelSizes::audioConfig(size), ASRModelSizes::textConfig(size, bits),
                            progressHandler);
    mlxcommon::MetalBudget::pinMemory(0.9);
    if (large) model->limitCacheForLargeModel();
    const Qwen3ASRMemory::Snapshot after = Qwen3ASRMemory::take();
    const auto& log = audiocommon::AudioLog::modelLoading();
    log.info(Qwen3ASRMemory::formatSnapshot(before, "pre-load"));
    log.info(Qwen3ASRMemory::formatSnapshot(after, "post-load"));
    const double grown = after.active > before.active ? double(after.active - before.active) : 0.0;
    log.info(fmt::format("[Qwen3ASR][mem] load delta (active): {:.0f} MB", grown / 1048576.0));
    report(progressHandler, 1.0, "Ready");
    return model;
}

std::shared_ptr<Qwen3ASRModel> Qwen3ASRModel::fromFolder(const std::string& modelId, const fs::path& folder,
                                                         const Qwen3AudioEncoderConfig& audioConfig,
                                                         const TextDecoderConfig& textConfig,
                                                         const ProgressHandler& progressHandler) {
    report(progressHandler, 0.8, "Loading tokenizer...");
    auto model = std::make_shared<Qwen3ASRModel>(audioConfig, textConfig);
    model->loadFromFolder(modelId, folder, progressHandler);
    return model;
}

void Qwen3ASRModel::limitCacheForLargeModel() {
    const std::size_t limit = std::min<std::uint64_t>(platform::system::physicalMemoryBytes(), 16 * kGiB) / 4;
    const std::size_t current = mlx::memory::cacheLimit();
    if (limit < current) {
        savedMLXCacheLimit_ = current;
        mlx::memory::setCacheLimit(limit);
    }
}

void Qwen3ASRModel::loadFromFolder(const std::string& modelId, const fs::path& folder,
                                   const ProgressHandler& progressHandler) {
    const fs::path vocab = folder / "vocab.json";
    if (!fs::exists(vocab))
        throw AudioModelError::modelLoadFailed(modelId, "the model folder " + folder.string() +
                                                            " has no vocab.json; delete the folder and download the model again");
    tokenizer_ = std::make_shared<audiocommon::Qwen3Tokenizer>();
    tokenizer_->load(vocab);
    report(progressHandler, 0.85, "Loading audio encoder weights...");
    if (WeightLoader::loadWeights(*audioEncoder_, folder) == 0)
        throw AudioModelError::modelLoadFailed(modelId, "the weights in " + folder.string() +
                                                            " hold no audio encoder; delete the folder and download the model again");
    report(progressHandler, 0.92, "Loading text decoder weights...");
    textDecoder_ = std::make_shared<QuantizedTextModel>(textConfig_);
    if (WeightLoader::loadTextDecoderWeights(*textDecoder_, folder) == 0)
        throw AudioModelError::modelLoadFailed(modelId, "the weights in " + folder.string() +
                                                            " hold no text decoder; delete the folder and download the model again");
}

std::int64_t Qwen3ASRModel::effectiveNoRepeatNgramSize(const Qwen3DecodingOptions& options, double seconds) {
    if (options.noRepeatNgramSize == 0 && options.longInputNoRepeatNgramSize > 0 &&
        seconds > options.longInputThresholdSeconds)
        return options.longInputNoRepeatNgramSize;
    return options.noRepeatNgramSize;
}

std::string Qwen3ASRModel::transcribe(const std::vector<float>& audio, std::int64_t sampleRate,
                                      const std::optional<std::string>& language) {
    Qwen3DecodingOptions options;
    options.language = language;
    return transcribe(audio, sampleRate, options);
}

std::string Qwen3ASRModel::transcribe(const std::vector<float>& audio, std::int64_t sampleRate,
                                      const std::optional<std::string>& language, std::int64_t maxTokens,
                                      const std::optional<std::string>& context) {
    Qwen3DecodingOptions options;
    options.language = language;
    options.maxTokens = maxTokens;
    options.context = context;
    return transcribe(audio, sampleRate, options);
}

std::string Qwen3ASRModel::transcribe(const std::vector<float>& audio, std::int64_t sampleRate,
                                      const Qwen3DecodingOptions& options) {
    if (!loaded_) throw AudioModelError::inferenceFailed("transcription", "the model was unloaded; load it again");
    if (!textDecoder_ || !tokenizer_)
        throw AudioModelError::inferenceFailed(
            "transcription", "the text decoder or the tokenizer is not loaded; load the model with fromPretrained");
    if (sampleRate < 1)
        throw AudioModelError::inferenceFailed("transcription", "the sample rate must be positive, not " +
                                                                    std::to_string(sampleRate));
    if (options.maxTokens < 1) return "";
    const std::vector<float> samples =
        sampleRate == 16000 ? audio : audiocommon::AudioFileLoader::resample(audio, sampleRate, 16000);
    std::string text;
    for (const auto& [start, end] : AudioWindows::split(samples, 16000, windowSeconds)) {
        if (end - start < WhisperFeatureExtractor::hopLength) continue;
        Qwen3DecodingOptions windowOptions = options;
        windowOptions.noRepeatNgramSize = effectiveNoRepeatNgramSize(options, double(end - start) / 16000.0);
        const std::string part = transcribeWindow(
            std::vector<float>(samples.begin() + start, samples.begin() + end), windowOptions);
        if (part.empty()) continue;
        if (!text.empty()) text += " ";
        text += part;
    }
    return text;
}

std::string Qwen3ASRModel::transcribeWindow(const std::vector<float>& samples,
                                            const Qwen3DecodingOptions& options) const {
    MLXArray features = mlx::expandDims(featureExtractor_.extractFeatures(samples), 0);
    MLXArray audioEmbeds = mlx::expandDims((*audioEncoder_)(features), 0);
    return generateText(audioEmbeds, options);
}

std::vector<std::int32_t> Qwen3ASRModel::buildPrompt(std::int64_t audioTokens, const std::optional<std::string>& context,
                                                     const std::optional<std::string>& language) const {
    using namespace Qwen3ASRTokens;
    std::vector<std::int32_t> ids;
    append(ids, {imStartTokenId, systemRoleTokenId, newlineTokenId});
    if (context && !context->empty() && tokenizer_) appendEncoded(ids, tokenizer_->encode(*context));
    append(ids, {imEndTokenId, newlineTokenId, imStartTokenId, userRoleTokenId, newlineTokenId, audioStartTokenId});
    ids.insert(ids.end(), static_cast<std::size_t>(audioTokens), audioTokenId);
    append(ids, {audioEndTokenId, imEndTokenId, newlineTokenId, imStartTokenId, assistantRoleTokenId, newlineTokenId});
    if (language && !language->empty() && tokenizer_)
        appendEncoded(ids, tokenizer_->encode("language " + LanguageNames::modelLanguageName(*language)));
    ids.push_back(asrPromptEndTokenId);
    return ids;
}

std::string Qwen3ASRModel::generateText(const MLXArray& audioEmbeds, const Qwen3DecodingOptions& options) const {
    if (!textDecoder_ || !tokenizer_)
        throw AudioModelError::inferenceFailed("text decoding", "the text decoder or the tokenizer is not loaded");
    if (options.maxTokens < 1) return "";
    const std::int64_t audioTokens = audioEmbeds.dim(1);
    const std::vector<std::int32_t> prompt = buildPrompt(audioTokens, options.context, options.language);
    const auto first = std::find(prompt.begin(), prompt.end(), Qwen3ASRTokens::audioTokenId) - prompt.begin();
    const std::int64_t length = static_cast<std::int64_t>(prompt.size());
    MLXArray embeds = textDecoder_->embeddings(MLXArray(prompt, {1, length}));
    MLXArray inputs = mlx::concatenate({mlx::sliceAxis(embeds, 1, 0, first), audioEmbeds.astype(embeds.dtype()),
                                        mlx::sliceAxis(embeds, 1, first + audioTokens, length)},
                                       1);
    auto [hidden, cache] = textDecoder_->decode(inputs, std::nullopt, std::nullopt);
    MLXArray logits = textDecoder_->logits(mlx::sliceAxis(hidden, 1, length - 1, length));
    const bool slow = options.repetitionPenalty != 1.0f || options.noRepeatNgramSize != 0 || options.temperature != 0;
    const std::vector<std::int32_t> ids =
        slow ? Qwen3TokenDecoding::generateSlow(*textDecoder_, logits, std::move(cache), options.maxTokens, options)
             : Qwen3TokenDecoding::generateGreedy(*textDecoder_, logits, std::move(cache), options.maxTokens);
    if (static_cast<std::int64_t>(ids.size()) == options.maxTokens && ids.back() != Qwen3ASRTokens::eosTokenId)
        throw AudioModelError::inferenceFailed(
            "text decoding", "the text of a window reached the limit of " + std::to_string(options.maxTokens) +
                                 " tokens before its end; raise maxTokens so that no text is cut off");
    return textAfterASRMarker(tokenizer_->decode(std::vector<int>(ids.begin(), ids.end())));
}

std::string Qwen3ASRModel::textAfterASRMarker(const std::string& decoded) {
    static const std::string marker = "<asr_text>";
    const std::size_t found = decoded.find(marker);
    if (found == std::string::npos) return decoded;
    return platform::unicode::trimmingWhitespace(decoded.substr(found + marker.size()));
}

void Qwen3ASRModel::unload() {
    if (!loaded_) return;
    audioEncoder_->clearParameters();
    if (textDecoder_) textDecoder_->clearParameters();
    if (savedMLXCacheLimit_) {
        mlx::memory::setCacheLimit(*savedMLXCacheLimit_);
        savedMLXCacheLimit_.reset();
    }
    loaded_ = false;
}

std::int64_t Qwen3ASRModel::memoryFootprint() const {
    if (!loaded_) return 0;
    std::size_t bytes = audioEncoder_->parameterMemoryBytes();
    if (textDecoder_) bytes += textDecoder_->parameterMemoryBytes();
    return static_cast<std::int64_t>(bytes);
}

std::string Qwen3ASRModel::sanitizedCacheKey(const std::string& modelId) {
    return downloader::sanitizedCacheKey(modelId);
}

std::string Qwen3ASRModel::validatedRemoteFileName(const std::string& name) {
    return downloader::validatedRemoteFileName(name);
}

fs::path Qwen3ASRModel::validatedLocalPath(const fs::path& directory, const std::string& fileName) {
    return downloader::validatedLocalPath(directory, fileName);
}

}  // namespace qwen3asr
