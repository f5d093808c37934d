#pragma once

#include <filesystem>

#include "SpeechVAD/Silero/SileroVADNetwork.hpp"

namespace speechvad::SileroWeightLoader {

// Fills the network from "model.safetensors" in `folder`. Every key of the
// file must name a parameter of the network, with that parameter's shape; a
// parameter the file lacks keeps its value. Throws
// WeightLoadingError::noWeightsFound for a missing file, MLXError for a key
// that names no parameter, WeightLoadingError::incompatibleWeights for a
// shape that does not fit.
void loadWeights(SileroVADNetwork& model, const std::filesystem::path& folder);

}  // namespace speechvad::SileroWeightLoader
