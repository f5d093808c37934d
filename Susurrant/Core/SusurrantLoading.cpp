#include "HollowfenCore/Logging/Logging.hpp"
#include "HollowfenCore/Models/ModelUtilities.hpp"
#include "Susurrant/Core/Susurrant.hpp"
#include "Susurrant/Core/WhisperMLModel.hpp"
#include "Susurrant/Utilities/ModelUtilities.hpp"
#include "Susurrant/Utilities/NumberText.hpp"

namespace susurrant {

using hollowfen::Logging;

namespace {

constexpr long long englishVocabularySize = 51864;

// The stage's model seam, or none for a caller's stage without one.
template <typename Stage>
WhisperMLModel* asModel(const std::shared_ptr<Stage>& stage) {
    return dynamic_cast<WhisperMLModel*>(stage.get());
}

}  // namespace

void Susurrant::loadModels(bool prewarmMode) {
    changeModelState(prewarmMode ? ModelState::prewarming : ModelState::loading);
    const double start = clockSeconds();
    if (!modelFolder_) throw WhisperError::modelsUnavailable("Model folder is not set.");
    const std::filesystem::path& folder = *modelFolder_;
    Logging::debug("Loading models from " + folder.string() + " with prewarmMode: " + (prewarmMode ? "true" : "false"));

    const auto melURL = hollowfen::ModelUtilities::detectModelURL(folder, "MelSpectrogram");
    const auto encoderURL = hollowfen::ModelUtilities::detectModelURL(folder, "AudioEncoder");
    const auto decoderURL = hollowfen::ModelUtilities::detectModelURL(folder, "TextDecoder");
    for (const auto& url : {melURL, encoderURL, decoderURL}) {
        std::error_code error;
        if (!std::filesystem::exists(url, error)) {
            throw WhisperError::modelsUnavailable("Model file not found at " + url.string());
        }
    }

    if (WhisperMLModel* mel = asModel(featureExtractor_)) {
        Logging::debug("Loading feature extractor");
        mel->loadModel(melURL, modelCompute_.melCompute, prewarmMode);
        Logging::debug("Loaded feature extractor");
    }
    if (WhisperMLModel* decoder = asModel(textDecoder_)) {
        Logging::debug("Loading text decoder");
        const double begin = clockSeconds();
        decoder->loadModel(decoderURL, modelCompute_.textDecoderCompute, prewarmMode);
        const double elapsed = clockSeconds() - begin;
        std::lock_guard guard(stateLock_);
        (prewarmMode ? currentTimings_.decoderSpecializationTime : currentTimings_.decoderLoadTime) = elapsed;
        Logging::debug("Loaded text decoder in " + twoDecimals(elapsed) + "s");
    }
    if (WhisperMLModel* encoder = asModel(audioEncoder_)) {
        Logging::debug("Loading audio encoder");
        const double begin = clockSeconds();
        encoder->loadModel(encoderURL, modelCompute_.audioEncoderCompute, prewarmMode);
        const double elapsed = clockSeconds() - begin;
        std::lock_guard guard(stateLock_);
        (prewarmMode ? currentTimings_.encoderSpecializationTime : currentTimings_.encoderLoadTime) = elapsed;
        Logging::debug("Loaded audio encoder in " + twoDecimals(elapsed) + "s");
    }

    if (prewarmMode) {
        changeModelState(ModelState::prewarmed);
        std::lock_guard guard(stateLock_);
        currentTimings_.prewarmLoadTime = clockSeconds() - start;
        return;
    }
    loadTokenizerIfNeeded();
    changeModelState(ModelState::loaded);
    double loading;
    {
        std::lock_guard guard(stateLock_);
        currentTimings_.modelLoading = clockSeconds() - start + currentTimings_.prewarmLoadTime;
        loading = currentTimings_.modelLoading;
    }
    Logging::info("Loaded models for whisper size: " + description(modelVariant_) + " in " + twoDecimals(loading) + "s");
}

void Susurrant::prewarmModels() { loadModels(true); }

void Susurrant::loadTokenizerIfNeeded() {
    if (tokenizer_) {
        Logging::debug("Tokenizer already exists on Susurrant, skipping load");
        return;
    }
    const std::optional<std::int64_t> logitsSize = textDecoder_->logitsSize();
    const std::optional<std::int64_t> embedSize = audioEncoder_->embedSize();
    if (!logitsSize || !embedSize) throw WhisperError::tokenizerUnavailable("Tokenizer is unavailable");
    textDecoder_->isModelMultilingual = *logitsSize != englishVocabularySize;
    modelVariant_ = ModelUtilities::detectVariant(*logitsSize, *embedSize);
    Logging::debug("Loading tokenizer for " + description(modelVariant_));
    const double start = clockSeconds();

    std::vector<std::filesystem::path> searchPaths;
    if (modelFolder_) {
        const hollowfen::HubRepo repo{ModelUtilities::tokenizerNameForVariant(modelVariant_),
                                      hollowfen::HubRepoType::models};
        searchPaths = {*modelFolder_, hollowfen::HubApiWrapper(*modelFolder_).localRepoLocation(repo)};
    }
    auto tokenizer = ModelUtilities::loadTokenizer(modelVariant_, tokenizerFolder_, searchPaths,
                                                   useBackgroundDownloadSession_, hubConnection_);
    double elapsed = clockSeconds() - start;
    {
        std::lock_guard guard(stateLock_);
        currentTimings_.tokenizerLoadTime = elapsed;
    }
    setTokenizer(std::move(tokenizer));
    Logging::debug("Loaded tokenizer in " + twoDecimals(elapsed) + "s");
}

void Susurrant::unloadModels() {
    changeModelState(ModelState::unloading);
    if (WhisperMLModel* mel = asModel(featureExtractor_)) mel->unloadModel();
    if (WhisperMLModel* encoder = asModel(audioEncoder_)) encoder->unloadModel();
    if (WhisperMLModel* decoder = asModel(textDecoder_)) decoder->unloadModel();
    changeModelState(ModelState::unloaded);
    Logging::info("Unloaded all models");
}

void Susurrant::loadModelsIfNeeded() {
    if (modelState() != ModelState::loaded) loadModels(false);
}

}  // namespace susurrant
