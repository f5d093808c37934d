#include "SpeechVAD/Silero/SileroWeightLoader.hpp"

#include "SpeechVAD/Layers/ModuleWeights.hpp"

namespace speechvad::SileroWeightLoader {

void loadWeights(SileroVADNetwork& model, const std::filesystem::path& folder) {
    ModuleWeights::loadModelFile(model, folder, "Silero VAD network");
}

}  // namespace speechvad::SileroWeightLoader
