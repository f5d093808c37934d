#include "Susurrant/Core/AudioEncoder.hpp"

#include "HollowfenCore/CoreML/AsyncPrediction.hpp"
#include "HollowfenCore/Models/ModelUtilities.hpp"
#include "Platform/Concurrency/Cancellation.hpp"
#include "Susurrant/Core/Models/AudioEncoderInput.hpp"
#include "Susurrant/Core/Models/AudioEncoderOutput.hpp"
#include "Susurrant/Utilities/Signposter.hpp"
#include "Susurrant/Utilities/WhisperError.hpp"

namespace susurrant {

using hollowfen::ModelUtilities;

std::optional<std::int64_t> AudioEncoder::embedSize() const {
    return ModelUtilities::getModelOutputDimension(model.get(), "encoder_output_embeds", 1);
}

std::optional<std::int64_t> AudioEncoder::sequenceLength() const {
    return ModelUtilities::getModelOutputDimension(model.get(), "encoder_output_embeds", 3);
}

std::optional<platform::coreml::MLMultiArray> AudioEncoder::encodeFeatures(const platform::coreml::MLMultiArray& features,
                                                                           std::stop_token stop) {
    auto encoderModel = model;
    if (!encoderModel) throw WhisperError::modelsUnavailable("Models are unavailable");
    platform::concurrency::throwIfStopped(stop);
    const Signposter& signposter = Signposter::audioEncoding();
    SignpostIntervalState interval = Signposter::beginSignpost("EncodeAudio", signposter);
    try {
        AudioEncoderOutput output(hollowfen::asyncPrediction(*encoderModel, AudioEncoderInput(features)));
        auto embeddings = output.encoder_output_embeds();
        Signposter::endSignpost("EncodeAudio", interval, signposter);
        return embeddings;
    } catch (...) {
        Signposter::endSignpost("EncodeAudio", interval, signposter);
        throw;
    }
}

}  // namespace susurrant
