#include "TidewaterAudio/ASR/Parakeet/SlidingWindow/TDT/AsrManager.hpp"

#include "TidewaterAudio/Shared/MLArrayCache.hpp"

namespace tidewater {

using platform::coreml::MLMultiArrayDataType;

AsrManager::AsrManager(ASRConfig config, std::optional<AsrModels> models) : config_(std::move(config)) {
    if (models) {
        asrModels_ = models;
        vocabulary_ = models->vocabulary;
    }
    sharedMLArrayCache().prewarm({{{1, 240000}, MLMultiArrayDataType::float32},
                                  {{1}, MLMultiArrayDataType::int32},
                                  {{2, 1, 640}, MLMultiArrayDataType::float32}});
    progressEmitter_.ensureSession();
}

void AsrManager::loadModels(const AsrModels& models) {
    logger_.info("Loading AsrManager with provided models");
    {
        std::lock_guard lock(mutex_);
        asrModels_ = models;
        vocabulary_ = models.vocabulary;
    }
    logger_.info("AsrManager loaded successfully with provided models");
}

bool AsrManager::isAvailable() const {
    std::lock_guard lock(mutex_);
    if (!asrModels_ || !asrModels_->decoder || !asrModels_->joint || !asrModels_->preprocessor) return false;
    return asrModels_->version == AsrModelVersion::tdtCtc110m || asrModels_->encoder != nullptr;
}

std::int64_t AsrManager::decoderLayerCount() const {
    std::lock_guard lock(mutex_);
    return asrModels_ && asrModels_->version == AsrModelVersion::tdtCtc110m ? 1 : 2;
}

std::optional<AsrModelVersion> AsrManager::modelVersion() const {
    std::lock_guard lock(mutex_);
    if (!asrModels_) return std::nullopt;
    return asrModels_->version;
}

std::optional<AsrModels> AsrManager::asrModels() const {
    std::lock_guard lock(mutex_);
    return asrModels_;
}

AsrManager::Vocabulary AsrManager::vocabulary() const {
    std::lock_guard lock(mutex_);
    return vocabulary_;
}

std::unique_ptr<AsrManager> AsrManager::makeWorkerClone() const {
    auto models = asrModels();
    if (!models) return nullptr;
    return std::make_unique<AsrManager>(config_, models);
}

std::shared_ptr<ProgressStream> AsrManager::transcriptionProgressStream() { return progressEmitter_.ensureSession(); }

void AsrManager::reset() { sharedMLArrayCache().clear(); }

void AsrManager::cleanup() {
    {
        std::lock_guard lock(mutex_);
        asrModels_.reset();
    }
    sharedMLArrayCache().clear();
    logger_.info("AsrManager resources cleaned up");
}

}  // namespace tidewater
