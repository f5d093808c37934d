#include "Susurrant/Utilities/WriteSRT.hpp"

#include "Susurrant/Utilities/SubtitleCues.hpp"

namespace susurrant {

Outcome<std::string> WriteSRT::write(const TranscriptionResult& result, const std::string& file,
                                     const std::optional<nlohmann::json>&) {
    return writeFile(file, "srt", [&] {
        std::string text;
        long long index = 1;
        for (const auto& cue : subtitleCues(result.segments())) text += formatSegment(index++, cue.start, cue.end, cue.text);
        return text;
    });
}

}  // namespace susurrant
