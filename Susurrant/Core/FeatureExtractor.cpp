#include "Susurrant/Core/FeatureExtractor.hpp"

#include "HollowfenCore/CoreML/AsyncPrediction.hpp"
#include "HollowfenCore/Models/ModelUtilities.hpp"
#include "Platform/Concurrency/Cancellation.hpp"
#include "Susurrant/Core/Models/MelSpectrogramInput.hpp"
#include "Susurrant/Core/Models/MelSpectrogramOutput.hpp"
#include "Susurrant/Utilities/Signposter.hpp"
#include "Susurrant/Utilities/WhisperError.hpp"

namespace susurrant {

using hollowfen::ModelUtilities;

std::optional<std::int64_t> FeatureExtractor::melCount() const {
    return ModelUtilities::getModelOutputDimension(model.get(), "melspectrogram_features", 1);
}

std::optional<std::int64_t> FeatureExtractor::windowSamples() const {
    return ModelUtilities::getModelInputDimension(model.get(), "audio", 0);
}

std::optional<platform::coreml::MLMultiArray> FeatureExtractor::logMelSpectrogram(
    const platform::coreml::MLMultiArray& audio, std::stop_token stop) {
    auto melModel = model;
    if (!melModel) throw WhisperError::modelsUnavailable("Models are unavailable");
    platform::concurrency::throwIfStopped(stop);
    const Signposter& signposter = Signposter::featureExtractor();
    SignpostIntervalState interval = Signposter::beginSignpost("ExtractAudioFeatures", signposter);
    try {
        MelSpectrogramOutput output(hollowfen::asyncPrediction(*melModel, MelSpectrogramInput(audio)));
        auto features = output.melspectrogramFeatures();
        Signposter::endSignpost("ExtractAudioFeatures", interval, signposter);
        return features;
    } catch (...) {
        Signposter::endSignpost("ExtractAudioFeatures", interval, signposter);
        throw;
    }
}

}  // namespace susurrant
