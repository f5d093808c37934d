#include "Susurrant/Utilities/WriteSRT.hpp"

#include <filesystem>

#include "Platform/Files/FileIO.hpp"
#include "Susurrant/Utilities/SubtitleCues.hpp"

namespace susurrant {

Outcome<std::string> WriteSRT::write(const TranscriptionResult& result, const std::string& file,
                                     const std::optional<nlohmann::json>&) {
    std::filesystem::path path = std::filesystem::path(outputDir_) / (file + ".srt");
    std::string text;
    long long index = 1;
    for (const auto& cue : subtitleCues(result.segments())) text += formatSegment(index++, cue.start, cue.end, cue.text);
    try {
        platform::files::writeFileAtomically(path, text);
        return Outcome<std::string>::success(fileURLString(path));
    } catch (const std::exception&) {
        return Outcome<std::string>::failure(std::current_exception());
    }
}

}  // namespace susurrant
