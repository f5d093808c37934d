#include "Susurrant/Core/Audio/AudioProcessing.hpp"

#include "Susurrant/Core/Audio/AudioProcessor.hpp"

namespace susurrant {

platform::avaudio::AVAudioPCMBuffer AudioProcessing::loadAudioAsync(const std::string& path) {
    return AudioProcessor::loadAudio(path, ChannelMode::sumChannels());
}

}  // namespace susurrant
