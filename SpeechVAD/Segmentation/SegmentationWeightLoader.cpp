#include "SpeechVAD/Segmentation/SegmentationWeightLoader.hpp"

#include "SpeechVAD/Layers/ModuleWeights.hpp"

namespace speechvad::SegmentationWeightLoader {

void loadWeights(SegmentationModel& model, const std::filesystem::path& folder) {
    ModuleWeights::loadModelFile(model, folder, "segmentation network");
}

}  // namespace speechvad::SegmentationWeightLoader
