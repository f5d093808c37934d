#pragma once

#include <cstdint>
#include <filesystem>
#include <stop_token>
#include <vector>

#include "QuillaryCore/Pipeline/Diarizer.hpp"
#include "TidewaterAudio/Diarizer/Core/TimedSpeakerSegment.hpp"

namespace quillary::parakeet {

// The speech toolkit's offline diarizer behind the pipeline's Diarizer. Each
// call makes its own toolkit manager, so calls share no model instance and
// may run side by side.
class TidewaterAudioDiarizer : public Diarizer {
public:
    std::vector<SpeakerSegment> diarize(const std::filesystem::path& audioURL, const Progress& progress,
                                        std::stop_token stop) override;

    // The toolkit labels speakers "S1", "S2" …; a label "S<n>" becomes n − 1.
    // Any other label, or one whose number another label already holds,
    // takes the lowest number left free, so two labels never share a speaker.
    static std::vector<SpeakerSegment> map(const std::vector<tidewater::TimedSpeakerSegment>& segments);
    // The toolkit counts windows done against an estimated total, which may be 0.
    static double progressFraction(std::int64_t done, std::int64_t total);
};

}  // namespace quillary::parakeet
