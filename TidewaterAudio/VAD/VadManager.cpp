#include "TidewaterAudio/VAD/VadManager.hpp"

#include <algorithm>
#include <cctype>
#include <chrono>

#include <fmt/format.h>

#include "Platform/CoreML/MLDictionaryFeatureProvider.hpp"
#include "Platform/XDG/XDGPaths.hpp"
#include "TidewaterAudio/ModelNames.hpp"
#include "TidewaterAudio/Shared/Download/ModelHub.hpp"

namespace tidewater {

namespace coreml = platform::coreml;

namespace {

constexpr int audioInputLength = VadState::contextLength + VadManager::chunkSize;
constexpr int stateLength = 128;

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string lowercased(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The chunk as exactly 4096 samples: cut, or extended with its last sample.
std::vector<float> normalisedChunk(std::span<const float> chunk) {
    const std::size_t size = VadManager::chunkSize;
    if (chunk.size() >= size) return std::vector<float>(chunk.begin(), chunk.begin() + size);
    std::vector<float> samples(chunk.begin(), chunk.end());
    samples.resize(size, chunk.empty() ? 0.0f : chunk.back());
    return samples;
}

void fillArray(const coreml::MLMultiArray& array, const std::vector<float>& values, std::size_t at, std::size_t limit) {
    auto* data = static_cast<float*>(array.dataPointer());
    std::copy_n(values.begin(), std::min(limit, values.size()), data + at);
}

std::vector<float> firstValues(const coreml::MLMultiArray& array, std::int64_t count, const char* name) {
    if (array.count() < count) {
        throw VadError::modelProcessingFailed(
            fmt::format("{} holds {} values, fewer than {}", name, array.count(), count));
    }
    std::vector<float> values(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i) values[i] = static_cast<float>(array.value(i));
    return values;
}

}  // namespace

VadManager::VadManager(VadConfig config, const DownloadProgressHandler& progressHandler)
    : VadManager(config, getDefaultBaseDirectory(), progressHandler) {}

VadManager::VadManager(VadConfig config, const std::filesystem::path& modelDirectory,
                       const DownloadProgressHandler& progressHandler)
    : config_(config) {
    const auto started = std::chrono::steady_clock::now();
    loadUnifiedModel(modelDirectory, progressHandler);
    logger_.info(fmt::format("VAD system initialized in {:.2f}s", secondsSince(started)));
}

VadManager::VadManager(VadConfig config, std::shared_ptr<coreml::MLModel> vadModel)
    : config_(config), vadModel_(std::move(vadModel)) {
    logger_.info("VAD initialized with provided model");
}

std::filesystem::path VadManager::getDefaultBaseDirectory() { return platform::xdg::dataHome() / "TidewaterAudio"; }

void VadManager::loadUnifiedModel(const std::filesystem::path& baseDirectory,
                                  const DownloadProgressHandler& progressHandler) {
    const std::string bundle(ModelNames::VAD::sileroVadFile);
    const ModelHub::Models models = ModelHub::loadModels(Repo::vad, {bundle}, baseDirectory / "Models",
                                                         config_.computeUnits, std::nullopt, progressHandler);
    const auto found = models.find(bundle);
    if (found == models.end() || !found->second) {
        logger_.error("Failed to load VAD model from downloaded models");
        throw VadError::modelLoadingFailed();
    }
    vadModel_ = found->second;
    logger_.info("VAD model loaded successfully");
}

VadResult VadManager::processChunk(std::span<const float> chunk, const std::optional<VadState>& inputState) {
    if (!vadModel_) throw VadError::notInitialized();
    const auto started = std::chrono::steady_clock::now();
    const VadState state = inputState.value_or(VadState::initial());
    const std::vector<float> samples = normalisedChunk(chunk);
    std::vector<float> newContext(samples.end() - VadState::contextLength, samples.end());
    Inference inference = processUnifiedModel(samples, state);
    VadResult result;
    result.probability = inference.probability;
    result.isVoiceActive = inference.probability >= config_.defaultThreshold;
    result.processingTime = secondsSince(started);
    result.outputState = {std::move(inference.hiddenState), std::move(inference.cellState), std::move(newContext)};
    return result;
}

VadManager::Inference VadManager::processUnifiedModel(std::span<const float> chunk, const VadState& state) {
    std::lock_guard lock(mutex_);
    try {
        return runModel(chunk, state);
    } catch (const std::exception& error) {
        logger_.error(std::string("Model processing failed: ") + error.what());
        throw VadError::modelProcessingFailed(error.what());
    }
}

VadManager::Inference VadManager::runModel(std::span<const float> chunk, const VadState& state) {
    const auto type = coreml::MLMultiArrayDataType::float32;
    coreml::MLMultiArray audio = memoryOptimizer_.getPooledBuffer("vad_audio_input", {1, audioInputLength}, type);
    coreml::MLMultiArray hidden = memoryOptimizer_.getPooledBuffer("vad_hidden_state", {1, stateLength}, type);
    coreml::MLMultiArray cell = memoryOptimizer_.getPooledBuffer("vad_cell_state", {1, stateLength}, type);
    auto* audioData = static_cast<float*>(audio.dataPointer());
    std::fill_n(audioData, audioInputLength, 0.0f);
    fillArray(audio, state.context, 0, VadState::contextLength);
    std::copy_n(chunk.begin(), std::min<std::size_t>(chunkSize, chunk.size()), audioData + VadState::contextLength);
    std::fill_n(static_cast<float*>(hidden.dataPointer()), stateLength, 0.0f);
    fillArray(hidden, state.hiddenState, 0, stateLength);
    std::fill_n(static_cast<float*>(cell.dataPointer()), stateLength, 0.0f);
    fillArray(cell, state.cellState, 0, stateLength);

    const coreml::MLDictionaryFeatureProvider input(std::map<std::string, coreml::MLMultiArray>{
        {"audio_input", audio}, {"hidden_state", hidden}, {"cell_state", cell}});
    const coreml::MLDictionaryFeatureProvider output = vadModel_->prediction(input);

    const auto probability = featureValue(output, "vad_output");
    if (!probability) {
        logger_.error("No vad output found");
        throw VadError::modelProcessingFailed("No VAD output");
    }
    const auto newHidden = featureValue(output, "new_hidden_state");
    if (!newHidden) {
        logger_.error("No new hidden state output found");
        throw VadError::modelProcessingFailed("No new hidden state output");
    }
    const auto newCell = featureValue(output, "new_cell_state");
    if (!newCell) {
        logger_.error("No new cell state output found");
        throw VadError::modelProcessingFailed("No new cell state output");
    }
    return {firstValues(*probability, 1, "vad_output").front(),
            firstValues(*newHidden, stateLength, "new_hidden_state"),
            firstValues(*newCell, stateLength, "new_cell_state")};
}

std::optional<coreml::MLMultiArray> VadManager::featureValue(const coreml::MLFeatureProvider& in,
                                                             const std::string& name) {
    if (const auto exact = in.featureValue(name)) {
        if (const auto array = exact->multiArrayValue()) return array;
    }
    const std::string wanted = lowercased(name);
    for (const std::string& feature : in.featureNames()) {
        if (lowercased(feature).find(wanted) == std::string::npos) continue;
        const auto value = in.featureValue(feature);
        return value ? value->multiArrayValue() : std::nullopt;
    }
    return std::nullopt;
}

std::vector<VadResult> VadManager::process(std::span<const float> samples) { return processAudioSamples(samples); }

std::vector<VadResult> VadManager::process(const std::filesystem::path& url) {
    return processAudioSamples(audioConverter_.resampleAudioFile(url));
}

std::vector<VadResult> VadManager::process(const platform::avaudio::AVAudioPCMBuffer& buffer) {
    return processAudioSamples(audioConverter_.resampleBuffer(buffer));
}

std::vector<VadResult> VadManager::processAudioSamples(std::span<const float> samples) {
    std::vector<VadResult> results;
    VadState state = VadState::initial();
    for (std::size_t start = 0; start < samples.size(); start += chunkSize) {
        const std::size_t length = std::min<std::size_t>(chunkSize, samples.size() - start);
        results.push_back(processChunk(samples.subspan(start, length), state));
        state = results.back().outputState;
    }
    return results;
}

}  // namespace tidewater
