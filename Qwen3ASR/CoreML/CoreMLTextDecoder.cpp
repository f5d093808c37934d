#include "Qwen3ASR/CoreML/CoreMLTextDecoder.hpp"

#include <cmath>
#include <fstream>
#include <limits>

#include <nlohmann/json.hpp>

#include "AudioCommon/CoreML/CoreMLLoader.hpp"
#include "AudioCommon/Errors/AudioModelError.hpp"
#include "Platform/CoreML/Float16.hpp"
#include "Platform/MLX/Ops/Indexing.hpp"

namespace qwen3asr {

namespace fs = std::filesystem;
namespace coreml = platform::coreml;
namespace mlx = platform::mlx;
namespace downloader = audiocommon::HuggingFaceDownloader;
using audiocommon::AudioModelError;

namespace {

void report(const CoreMLTextDecoder::ProgressHandler& handler, double fraction, const std::string& status) {
    if (handler) handler(fraction, status);
}

// The element at a storage offset, widened to float; other types read as float32.
float storedValue(const coreml::MLMultiArray& array, std::int64_t offset) {
    switch (array.dataType()) {
        case coreml::MLMultiArrayDataType::float16:
            return coreml::halfToFloat(static_cast<const std::uint16_t*>(array.dataPointer())[offset]);
        case coreml::MLMultiArrayDataType::float64:
            return static_cast<float>(static_cast<const double*>(array.dataPointer())[offset]);
        default:
            return static_cast<const float*>(array.dataPointer())[offset];
    }
}

std::int64_t lastStride(const coreml::MLMultiArray& array) {
    return array.strides().empty() ? 1 : array.strides().back();
}

coreml::MLMultiArray output(const coreml::MLDictionaryFeatureProvider& outputs, const std::string& name,
                            const std::string& operation) {
    std::optional<coreml::MLFeatureValue> value = outputs.featureValue(name);
    if (!value || !value->multiArrayValue())
        throw AudioModelError::inferenceFailed(operation, "Missing " + name + " output");
    return *value->multiArrayValue();
}

}  // namespace

CoreMLTextDecoder::CoreMLTextDecoder(std::shared_ptr<coreml::MLModel> embeddingModel,
                                     std::shared_ptr<coreml::MLModel> decoderPart1Model,
                                     std::shared_ptr<coreml::MLModel> decoderPart2Model, const Sizes& sizes)
    : embeddingModel_(std::move(embeddingModel)), decoderPart1Model_(std::move(decoderPart1Model)),
      decoderPart2Model_(std::move(decoderPart2Model)), sizes_(sizes) {
    resetCache();
}

CoreMLTextDecoder::Sizes CoreMLTextDecoder::readSizes(const fs::path& configFile) {
    Sizes sizes;
    std::ifstream file(configFile);
    if (!file) return sizes;
    const nlohmann::json json = nlohmann::json::parse(file, nullptr, false);
    if (!json.is_object()) return sizes;
    auto integer = [&](const char* key, std::int64_t& field) {
        auto found = json.find(key);
        if (found != json.end() && found->is_number_integer()) field = found->get<std::int64_t>();
    };
    integer("max_seq_length", sizes.maxSeqLength);
    integer("vocab_size", sizes.vocabSize);
    integer("hidden_size", sizes.hiddenSize);
    auto batches = json.find("enumerated_t");
    if (batches != json.end() && batches->is_array() && !batches->empty() && batches->front().is_number_integer())
        sizes.batchSize = batches->front().get<std::int64_t>();
    return sizes;
}

std::shared_ptr<CoreMLTextDecoder> CoreMLTextDecoder::load(const fs::path& folder, coreml::MLComputeUnits computeUnits) {
    const Sizes sizes = readSizes(folder / "config.json");
    std::vector<std::shared_ptr<coreml::MLModel>> models;
    for (const char* name : {"embedding", "decoder_part1", "decoder_part2"})
        if (!fs::exists(folder / (std::string(name) + ".mlmodelc")))
            throw AudioModelError::modelLoadFailed(name, std::string("CoreML ") + name + " not found in " + folder.string());
    for (const char* name : {"embedding", "decoder_part1", "decoder_part2"})
        models.push_back(audiocommon::CoreMLLoader::load(folder / (std::string(name) + ".mlmodelc"), computeUnits, name));
    return std::make_shared<CoreMLTextDecoder>(models[0], models[1], models[2], sizes);
}

std::shared_ptr<CoreMLTextDecoder> CoreMLTextDecoder::fromPretrained(const std::string& modelId,
                                                                     coreml::MLComputeUnits computeUnits,
                                                                     const std::optional<fs::path>& cacheDir,
                                                                     bool offlineMode,
                                                                     const ProgressHandler& progressHandler,
                                                                     const downloader::DownloadContext& context) {
    const fs::path folder = cacheDir ? *cacheDir : downloader::getCacheDirectory(modelId, std::nullopt, "son-vale", context);
    report(progressHandler, 0.0, "Downloading CoreML decoder...");
    downloader::downloadWeights(
        modelId, folder,
        {"embedding.mlmodelc/**", "decoder_part1.mlmodelc/**", "decoder_part2.mlmodelc/**", "config.json"},
        offlineMode, std::nullopt, [&](double p) { report(progressHandler, 0.8 * p, "Downloading CoreML decoder..."); },
        context);
    report(progressHandler, 0.9, "Loading CoreML decoder...");
    auto decoder = load(folder, computeUnits);
    report(progressHandler, 1.0, "Ready");
    return decoder;
}

void CoreMLTextDecoder::resetCache() {
    currentPosition_ = 0;
    part1State_ = decoderPart1Model_->newState();
    part2State_ = decoderPart2Model_->newState();
}

void CoreMLTextDecoder::warmUp() const {
    embed(0);
    coreml::MLState scratch1 = decoderPart1Model_->newState(), scratch2 = decoderPart2Model_->newState();
    const std::int64_t b = sizes_.batchSize, s = sizes_.maxSeqLength, h = sizes_.hiddenSize;
    coreml::MLMultiArray embeds({1, b, h}, coreml::MLMultiArrayDataType::float32, 0.0);
    coreml::MLMultiArray positions({b}, coreml::MLMultiArrayDataType::int32, 0.0);
    for (std::int64_t i = 0; i < b; ++i) positions.setValue(i, static_cast<double>(i));
    coreml::MLMultiArray mask({1, 1, b, s}, coreml::MLMultiArrayDataType::float32, maskedOut);
    coreml::MLMultiArray hidden = output(
        decoderPart1Model_->prediction(
            coreml::MLDictionaryFeatureProvider({{"input_embeds", embeds}, {"positions", positions}, {"attention_mask", mask}}),
            scratch1),
        "hidden_state", "CoreML decoder part1 warmup");
    decoderPart2Model_->prediction(
        coreml::MLDictionaryFeatureProvider({{"input_embeds", hidden}, {"positions", positions}, {"attention_mask", mask}}),
        scratch2);
}

coreml::MLMultiArray CoreMLTextDecoder::embed(std::int32_t tokenId) const {
    coreml::MLMultiArray id({1, 1}, coreml::MLMultiArrayDataType::int32, static_cast<double>(tokenId));
    return output(embeddingModel_->prediction(coreml::MLDictionaryFeatureProvider({{"token_id", id}})), "embedding",
                  "CoreML embedding");
}

CoreMLTextDecoder::Batch CoreMLTextDecoder::writeChunk(const float* rows, std::int64_t realCount) {
    const std::int64_t b = sizes_.batchSize, s = sizes_.maxSeqLength, h = sizes_.hiddenSize;
    const std::int64_t position = currentPosition_, scratch = usablePositions(), pad = b - realCount;
    if (realCount < 1 || realCount > b)
        throw AudioModelError::inferenceFailed("CoreML decoder", "a batch takes 1 to " + std::to_string(b) +
                                                                     " rows, not " + std::to_string(realCount));
    if (position + realCount > scratch)
        throw AudioModelError::inferenceFailed(
            "CoreML decoder", "the sequence would outgrow the decoder's " + std::to_string(scratch) +
                                  " cache positions; transcribe shorter audio or generate fewer tokens");
    Batch batch{coreml::MLMultiArray({1, b, h}, coreml::MLMultiArrayDataType::float32, 0.0),
                coreml::MLMultiArray({b}, coreml::MLMultiArrayDataType::int32, 0.0),
                coreml::MLMultiArray({1, 1, b, s}, coreml::MLMultiArrayDataType::float32, maskedOut)};
    auto* embeds = static_cast<float*>(batch.inputEmbeds.dataPointer());
    std::copy(rows, rows + realCount * h, embeds + pad * h);
    auto* positions = static_cast<std::int32_t*>(batch.positions.dataPointer());
    auto* mask = static_cast<float*>(batch.attentionMask.dataPointer());
    for (std::int64_t i = 0; i < b; ++i) {
        if (i < pad) {
            positions[i] = static_cast<std::int32_t>(scratch + i);
            continue;
        }
        const std::int64_t own = position + (i - pad);
        positions[i] = static_cast<std::int32_t>(own);
        std::fill(mask + i * s, mask + i * s + std::min(own + 1, scratch), 0.0f);
    }
    currentPosition_ = position + realCount;
    return batch;
}

coreml::MLMultiArray CoreMLTextDecoder::runParts(const Batch& batch) {
    coreml::MLMultiArray hidden = output(
        decoderPart1Model_->prediction(coreml::MLDictionaryFeatureProvider({{"input_embeds", batch.inputEmbeds},
                                                                            {"positions", batch.positions},
                                                                            {"attention_mask", batch.attentionMask}}),
                                       part1State_),
        "hidden_state", "CoreML decoder part1");
    return output(decoderPart2Model_->prediction(coreml::MLDictionaryFeatureProvider({{"input_embeds", hidden},
                                                                                      {"positions", batch.positions},
                                                                                      {"attention_mask", batch.attentionMask}}),
                                                 part2State_),
                  "logits", "CoreML decoder part2");
}

coreml::MLMultiArray CoreMLTextDecoder::decoderStep(const coreml::MLMultiArray& embedding) {
    std::vector<float> row(static_cast<std::size_t>(sizes_.hiddenSize));
    copyRow(embedding, 0, sizes_.hiddenSize, row.data(), 0);
    return runParts(writeChunk(row.data(), 1));
}

coreml::MLMultiArray CoreMLTextDecoder::decoderPrefill(const coreml::MLMultiArray& embeddings, std::int64_t realCount) {
    if (embeddings.dataType() != coreml::MLMultiArrayDataType::float32 || !embeddings.isContiguous() ||
        embeddings.count() < realCount * sizes_.hiddenSize)
        throw AudioModelError::inferenceFailed("CoreML decoder", "prefill rows must be contiguous float32 values");
    return runParts(writeChunk(static_cast<const float*>(embeddings.dataPointer()), realCount));
}

coreml::MLMultiArray CoreMLTextDecoder::decoderPrefill(const std::vector<float>& flatEmbeddings, std::int64_t offset,
                                                       std::int64_t realCount) {
    if (offset < 0 || static_cast<std::int64_t>(flatEmbeddings.size()) < (offset + realCount) * sizes_.hiddenSize)
        throw AudioModelError::inferenceFailed("CoreML decoder", "the embeddings hold fewer rows than asked for");
    return runParts(writeChunk(flatEmbeddings.data() + offset * sizes_.hiddenSize, realCount));
}

coreml::MLMultiArray CoreMLTextDecoder::decoderPrefillTokens(const std::vector<std::int32_t>& tokens) {
    if (tokens.empty()) throw AudioModelError::inferenceFailed("CoreML decoder", "no tokens to prefill");
    std::optional<coreml::MLMultiArray> logits;
    for (std::size_t start = 0; start < tokens.size(); start += static_cast<std::size_t>(sizes_.batchSize)) {
        const auto count = static_cast<std::int64_t>(std::min<std::size_t>(tokens.size() - start, sizes_.batchSize));
        coreml::MLMultiArray chunk({1, count, sizes_.hiddenSize}, coreml::MLMultiArrayDataType::float32, 0.0);
        for (std::int64_t k = 0; k < count; ++k)
            copyRow(embed(tokens[start + static_cast<std::size_t>(k)]), 0, sizes_.hiddenSize,
                    static_cast<float*>(chunk.dataPointer()), k);
        logits = decoderPrefill(chunk, count);
    }
    return *logits;
}

void CoreMLTextDecoder::copyRow(const coreml::MLMultiArray& source, std::int64_t sourceRow, std::int64_t hidden,
                                float* destination, std::int64_t destSlot) {
    const auto& strides = source.strides();
    const std::int64_t rowStride = strides.size() >= 2 ? strides[strides.size() - 2] : hidden;
    const std::int64_t elementStride = strides.empty() ? 1 : strides.back();
    for (std::int64_t i = 0; i < hidden; ++i)
        destination[destSlot * hidden + i] = storedValue(source, sourceRow * rowStride + i * elementStride);
}

std::int32_t CoreMLTextDecoder::argmax(const coreml::MLMultiArray& logits, std::optional<std::int32_t> skipping) {
    const std::int64_t n = logits.shape().empty() ? logits.count() : logits.shape().back();
    const std::int64_t stride = lastStride(logits);
    std::int32_t best = 0;
    float bestValue = -std::numeric_limits<float>::infinity();
    for (std::int64_t i = 0; i < n; ++i) {
        if (skipping && i == *skipping) continue;
        const float value = storedValue(logits, i * stride);
        if (!std::isnan(value) && value > bestValue) {
            bestValue = value;
            best = static_cast<std::int32_t>(i);
        }
    }
    return best;
}

float CoreMLTextDecoder::logit(const coreml::MLMultiArray& logits, std::int32_t index) {
    return storedValue(logits, index * lastStride(logits));
}

coreml::MLMultiArray CoreMLTextDecoder::audioEmbeddingToMultiArray(const mlx::MLXArray& embeddings, std::int64_t index) {
    const std::vector<float> row = mlx::sliceAxis(embeddings, 1, index, index + 1).toVector<float>();
    coreml::MLMultiArray array({1, 1, static_cast<std::int64_t>(row.size())}, coreml::MLMultiArrayDataType::float32, 0.0);
    std::copy(row.begin(), row.end(), static_cast<float*>(array.dataPointer()));
    return array;
}

coreml::MLMultiArray CoreMLTextDecoder::audioEmbeddingFromMultiArray(const coreml::MLMultiArray& embeddings,
                                                                     std::int64_t index) {
    if (embeddings.shape().size() < 3)
        throw AudioModelError::inferenceFailed("CoreML decoder", "audio embeddings need three dimensions");
    const std::int64_t width = embeddings.shape()[2];
    coreml::MLMultiArray row({1, 1, width}, coreml::MLMultiArrayDataType::float32, 0.0);
    copyRow(embeddings, index, width, static_cast<float*>(row.dataPointer()), 0);
    return row;
}

}  // namespace qwen3asr
