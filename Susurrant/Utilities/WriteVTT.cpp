#include "Susurrant/Utilities/WriteVTT.hpp"

#include "Susurrant/Utilities/SubtitleCues.hpp"

namespace susurrant {

Outcome<std::string> WriteVTT::write(const TranscriptionResult& result, const std::string& file,
                                     const std::optional<nlohmann::json>&) {
    return writeFile(file, "vtt", [&] {
        std::string text = "WEBVTT\n\n";
        for (const auto& cue : subtitleCues(result.segments())) text += formatTiming(cue.start, cue.end, cue.text);
        return text;
    });
}

}  // namespace susurrant
