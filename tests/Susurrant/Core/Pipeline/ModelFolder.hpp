#pragma once

#include <filesystem>
#include <memory>

#include "Susurrant/Core/Audio/AudioProcessor.hpp"
#include "Susurrant/Core/SusurrantConfig.hpp"

namespace susurrant::testing {

// A model folder as a download leaves it: MelSpectrogram, AudioEncoder and
// TextDecoder bundles generated at the test sizes (a two-second window, a
// 32-wide encoder, a decoder answering from lookup tables over 40 tokens)
// and the English Whisper tokenizer files. Made once per test executable;
// copy it before changing it.
const std::filesystem::path& generatedModelFolder();

// A copy of the generated folder under `parent`.
std::filesystem::path copyOfModelFolder(const std::filesystem::path& parent);

// A configuration that loads from `folder` and never reaches the hub.
SusurrantConfig localConfig(const std::filesystem::path& folder);

// The package's audio stage, counting the times it is told to stop recording.
class CountingAudioProcessor : public AudioProcessor {
public:
    void stopRecording() override {
        ++stops;
        AudioProcessor::stopRecording();
    }
    int stops = 0;
};

}  // namespace susurrant::testing
