#pragma once

// Makes the package's decoding of random-weight models short: in each window
// a timestamp, a few text tokens the model chooses, a closing timestamp and
// the end of text. Random weights never end a window by themselves, and a
// full window of 224 tokens at every fallback temperature is minutes of work
// in a sanitized build.
#include <filesystem>
#include <memory>

#include "QuillaryCore/Transcription/SusurrantTranscriber.hpp"
#include "Susurrant/Core/Text/LogitsFiltering.hpp"

namespace quillary::testing {

// For the English Whisper vocabulary of the generated test models.
class ShortWindowFilter : public susurrant::LogitsFiltering {
public:
    static constexpr int textTokens = 3;
    platform::coreml::MLMultiArray& filterLogits(platform::coreml::MLMultiArray& logits,
                                                 const std::vector<int>& tokens) const override;
};

// The real package over the generated models in `modelFolder` (no hub),
// decoding short windows.
SusurrantTranscriber::EngineFactory shortWindowEngines(std::filesystem::path modelFolder);
// The same package configuration with short windows, for engines built elsewhere.
void useShortWindows(susurrant::SusurrantConfig& config);

}  // namespace quillary::testing
