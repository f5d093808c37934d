#include "Qwen3ASR/CoreML/CoreMLASREncoder.hpp"

#include <algorithm>

#include "AudioCommon/CoreML/CoreMLLoader.hpp"
#include "AudioCommon/Errors/AudioModelError.hpp"
#include "Platform/MLX/Ops/Shapes.hpp"

namespace qwen3asr {

namespace fs = std::filesystem;
namespace coreml = platform::coreml;
namespace mlx = platform::mlx;
namespace downloader = audiocommon::HuggingFaceDownloader;
using audiocommon::AudioModelError;

namespace {

void report(const CoreMLASREncoder::ProgressHandler& handler, double fraction, const std::string& status) {
    if (handler) handler(fraction, status);
}

}  // namespace

CoreMLASREncoder::CoreMLASREncoder(std::shared_ptr<coreml::MLModel> model) : model_(std::move(model)) {}

std::shared_ptr<CoreMLASREncoder> CoreMLASREncoder::load(const fs::path& folder, coreml::MLComputeUnits computeUnits) {
    const fs::path compiled = folder / "encoder.mlmodelc";
    if (!fs::exists(compiled))
        throw AudioModelError::modelLoadFailed("encoder", "CoreML encoder not found at " + compiled.string());
    return std::make_shared<CoreMLASREncoder>(audiocommon::CoreMLLoader::load(compiled, computeUnits, "Qwen3 encoder"));
}

std::shared_ptr<CoreMLASREncoder> CoreMLASREncoder::fromPretrained(const std::string& modelId,
                                                                   coreml::MLComputeUnits computeUnits,
                                                                   const std::optional<fs::path>& cacheDir,
                                                                   bool offlineMode,
                                                                   const ProgressHandler& progressHandler,
                                                                   const downloader::DownloadContext& context) {
    const fs::path folder = cacheDir ? *cacheDir : downloader::getCacheDirectory(modelId, std::nullopt, "son-vale", context);
    report(progressHandler, 0.0, "Downloading CoreML encoder...");
    downloader::downloadWeights(
        modelId, folder, {"encoder.mlmodelc/**", "config.json"}, offlineMode, std::nullopt,
        [&](double p) { report(progressHandler, 0.8 * p, "Downloading CoreML encoder..."); }, context);
    report(progressHandler, 0.9, "Loading CoreML encoder...");
    auto encoder = load(folder, computeUnits);
    report(progressHandler, 1.0, "Ready");
    return encoder;
}

CoreMLASREncoder::EncodedAudio CoreMLASREncoder::encodeRaw(const float* melData, std::int64_t melBins,
                                                           std::int64_t realFrames) const {
    if (realFrames > paddedMelLength)
        throw AudioModelError::inferenceFailed(
            "CoreML encoder", "Audio too long: " + std::to_string(realFrames) + " mel frames exceeds fixed shape " +
                                  std::to_string(paddedMelLength) + ". Segment with SpeechVAD or process in 30s windows.");
    coreml::MLMultiArray mel({1, melBins, paddedMelLength}, coreml::MLMultiArrayDataType::float32, 0.0);
    auto* values = static_cast<float*>(mel.dataPointer());
    for (std::int64_t bin = 0; bin < melBins; ++bin)
        std::copy(melData + bin * realFrames, melData + (bin + 1) * realFrames, values + bin * paddedMelLength);
    coreml::MLMultiArray length({1}, coreml::MLMultiArrayDataType::int32, static_cast<double>(realFrames));
    coreml::MLDictionaryFeatureProvider outputs =
        model_->prediction(coreml::MLDictionaryFeatureProvider({{"mel", mel}, {"mel_length", length}}));
    std::optional<coreml::MLFeatureValue> embeddings = outputs.featureValue("audio_embeddings");
    if (!embeddings || !embeddings->multiArrayValue())
        throw AudioModelError::inferenceFailed("CoreML encoder", "Missing audio_embeddings output");
    std::optional<coreml::MLFeatureValue> rows = outputs.featureValue("output_length");
    if (!rows || !rows->multiArrayValue())
        throw AudioModelError::inferenceFailed(
            "CoreML encoder",
            "Missing output_length output (encoder may be an older export without the chunked-attention mask)");
    const auto count = static_cast<std::int32_t>(rows->multiArrayValue()->value(0));
    return {*embeddings->multiArrayValue(), std::max<std::int64_t>(0, count)};
}

void CoreMLASREncoder::warmUp() const {
    const std::vector<float> silence(128 * paddedMelLength, 0.0f);
    encodeRaw(silence.data(), 128, 100);
}

CoreMLASREncoder::EncodedAudio CoreMLASREncoder::encode(const std::vector<float>& melData, std::int64_t melBins,
                                                        std::int64_t timeFrames) const {
    if (static_cast<std::int64_t>(melData.size()) < melBins * timeFrames)
        throw AudioModelError::inferenceFailed("CoreML encoder", "the mel data holds fewer than bins × frames values");
    return encodeRaw(melData.data(), melBins, timeFrames);
}

CoreMLASREncoder::EncodedAudio CoreMLASREncoder::encode(const MelFeatures& melFeatures) const {
    return encode(melFeatures.data, melFeatures.melBins, melFeatures.timeFrames);
}

std::pair<mlx::MLXArray, std::int64_t> CoreMLASREncoder::encode(const mlx::MLXArray& mel) const {
    const std::vector<float> values = mel.toVector<float>();
    EncodedAudio encoded = encodeRaw(values.data(), mel.dim(0), mel.dim(1));
    return {multiArrayToMLXArray(encoded.embeddings), encoded.outputLength};
}

mlx::MLXArray CoreMLASREncoder::multiArrayToMLXArray(const coreml::MLMultiArray& array) {
    std::vector<float> values(static_cast<std::size_t>(array.count()));
    for (std::int64_t i = 0; i < array.count(); ++i) values[static_cast<std::size_t>(i)] = static_cast<float>(array.value(i));
    return mlx::MLXArray(std::move(values), array.shape());
}

}  // namespace qwen3asr
