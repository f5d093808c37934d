#include "Susurrant/Core/Text/BeamSearchTokenSampler.hpp"

#include "Susurrant/Utilities/NumberText.hpp"
#include "Susurrant/Utilities/WhisperError.hpp"

namespace susurrant {

BeamSearchTokenSampler::BeamSearchTokenSampler(int beamSize, int eotToken, float patience)
    : beamSize(beamSize), eotToken(eotToken), patience(patience),
      maxCandidates(static_cast<int>(static_cast<float>(beamSize) * patience)) {
    if (maxCandidates <= 0) {
        throw WhisperError::initializationError("Invalid beam size " + std::to_string(beamSize) + " or patience " +
                                                doubleText(patience));
    }
}

SamplingResult BeamSearchTokenSampler::update(const std::vector<int>&, const platform::coreml::MLMultiArray&,
                                              const std::vector<float>&) {
    throw WhisperError::decodingFailed("Not implemented: update(tokens:logits:logProbs:)");
}

SamplingResult BeamSearchTokenSampler::finalize(const std::vector<int>&, const std::vector<float>&) {
    throw WhisperError::decodingFailed("Not implemented: finalize(tokens:logProbs:)");
}

}  // namespace susurrant
