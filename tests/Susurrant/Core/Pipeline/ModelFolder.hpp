#pragma once

#include <filesystem>
#include <memory>

#include "Susurrant/Core/Audio/AudioProcessor.hpp"
#include "Susurrant/Core/SusurrantConfig.hpp"

namespace susurrant::testing {

// The three models of Whisper's architecture generated at the test sizes (a
// two-second window, 32 wide, the English vocabulary) with random weights,
// and the English Whisper tokenizer files. Made once per test executable.
const std::filesystem::path& generatedWhisperFolder();
// The same folder with a small decoder answering from lookup tables over 40
// tokens, no Whisper vocabulary: quick to load. Copy either before changing it.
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
