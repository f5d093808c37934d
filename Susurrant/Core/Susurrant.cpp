#include "Susurrant/Core/Susurrant.hpp"

#include <chrono>

#include "HollowfenCore/Logging/Logging.hpp"
#include "Susurrant/Core/Audio/AudioProcessor.hpp"
#include "Susurrant/Core/AudioEncoder.hpp"
#include "Susurrant/Core/FeatureExtractor.hpp"
#include "Susurrant/Core/Text/SegmentSeeker.hpp"
#include "Susurrant/Core/TextDecoder.hpp"
#include "Susurrant/Utilities/Constants.hpp"

namespace susurrant {

using hollowfen::Logging;

namespace {

template <typename Interface, typename Default>
std::shared_ptr<Interface> stageOrDefault(const std::shared_ptr<Interface>& given) {
    if (given) return given;
    return std::make_shared<Default>();
}

}  // namespace

Susurrant::Susurrant(const SusurrantConfig& config, hollowfen::HubApi::Connection hubConnection)
    : modelCompute_(config.resolvedComputeOptions()),
      audioInputConfig_(config.audioInputConfig ? *config.audioInputConfig : AudioInputConfig{}),
      audioProcessor_(stageOrDefault<AudioProcessing, AudioProcessor>(config.audioProcessor)),
      featureExtractor_(stageOrDefault<FeatureExtracting, FeatureExtractor>(config.featureExtractor)),
      audioEncoder_(stageOrDefault<AudioEncoding, AudioEncoder>(config.audioEncoder)),
      textDecoder_(stageOrDefault<TextDecoding, TextDecoder>(config.textDecoder)),
      segmentSeeker_(stageOrDefault<SegmentSeeking, SegmentSeeker>(config.segmentSeeker)),
      voiceActivityDetector_(config.voiceActivityDetector),
      progress_(std::make_shared<Progress>()),
      tokenizerFolder_(config.resolvedTokenizerFolder()),
      useBackgroundDownloadSession_(config.useBackgroundDownloadSession),
      hubConnection_(std::move(hubConnection)) {
    if (config.logitsFilters) textDecoder_->logitsFilters = *config.logitsFilters;
    Logging::updateLogLevel(config.effectiveLogLevel());
}

Susurrant::~Susurrant() {
    if (audioProcessor_) audioProcessor_->stopRecording();
}

std::shared_ptr<Susurrant> Susurrant::create(const SusurrantConfig& config,
                                             hollowfen::HubApi::Connection hubConnection) {
    auto pipeline = std::make_shared<Susurrant>(config, std::move(hubConnection));
    pipeline->startUp(config);
    return pipeline;
}

void Susurrant::startUp(const SusurrantConfig& config, std::stop_token stop) {
    setupModels(config.model, config.downloadBase, config.modelRepo, config.modelToken, config.modelFolder,
                config.download, Constants::defaultRemoteConfigName,
                config.modelEndpoint.value_or(Constants::defaultRemoteEndpoint), stop);
    if (config.shouldPrewarm()) {
        Logging::info("Prewarming models...");
        prewarmModels();
    }
    // The configuration's own folder decides, not one a download just set.
    if (config.shouldLoad()) {
        Logging::info("Loading models...");
        loadModels(false);
    }
}

Susurrant::ModelState Susurrant::modelState() const {
    std::lock_guard guard(stateLock_);
    return modelState_;
}

void Susurrant::changeModelState(ModelState newState) {
    ModelState oldState;
    {
        std::lock_guard guard(stateLock_);
        oldState = modelState_;
        modelState_ = newState;
    }
    if (modelStateCallback) modelStateCallback(oldState, newState);
}

void Susurrant::setTokenizer(std::shared_ptr<const WhisperTokenizer> tokenizer) {
    tokenizer_ = tokenizer;
    textDecoder_->tokenizer = std::move(tokenizer);
}

TranscriptionTimings Susurrant::currentTimings() const {
    std::lock_guard guard(stateLock_);
    return currentTimings_;
}

std::shared_ptr<Progress> Susurrant::progress() const {
    std::lock_guard guard(stateLock_);
    return progress_;
}

std::shared_ptr<Progress> Susurrant::beginRun() {
    std::lock_guard guard(stateLock_);
    if (progress_->totalUnitCount() < 1) progress_->setTotalUnitCount(1);
    return progress_;
}

void Susurrant::finishRun(const std::shared_ptr<Progress>& run) {
    std::lock_guard guard(stateLock_);
    run->setCompletedUnitCount(run->completedUnitCount() + 1);
    if (run == progress_ && run->completedUnitCount() >= run->totalUnitCount()) {
        progress_ = std::make_shared<Progress>();
    }
}

void Susurrant::replaceProgress() {
    std::lock_guard guard(stateLock_);
    progress_ = std::make_shared<Progress>();
}

void Susurrant::clearState() {
    audioProcessor_->stopRecording();
    std::lock_guard guard(stateLock_);
    currentTimings_ = TranscriptionTimings{};
}

void Susurrant::loggingCallback(hollowfen::Logging::Callback callback) { Logging::updateCallback(std::move(callback)); }

HubAccess Susurrant::hubAccess(const std::optional<std::filesystem::path>& downloadBase,
                               const std::optional<std::string>& token, const std::string& endpoint) const {
    return HubAccess{downloadBase, token, endpoint, hubConnection_};
}

double Susurrant::clockSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::int64_t Susurrant::windowSamples() const {
    return featureExtractor_->windowSamples().value_or(defaultWindowSamples);
}

}  // namespace susurrant
