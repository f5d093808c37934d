#pragma once

#include <filesystem>

#include "SpeechVAD/Segmentation/SegmentationModel.hpp"

namespace speechvad::SegmentationWeightLoader {

// Fills the model from "model.safetensors" in `folder`; every key of the
// file must name a parameter with that parameter's shape, and parameters
// the file lacks keep their values. Throws WeightLoadingError::noWeightsFound
// (with the folder), MLXError for a key that names no parameter, or
// WeightLoadingError::incompatibleWeights for a shape that does not fit.
void loadWeights(SegmentationModel& model, const std::filesystem::path& folder);

}  // namespace speechvad::SegmentationWeightLoader
