#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "Susurrant/Core/Outcome.hpp"
#include "Susurrant/Core/TranscriptionResult.hpp"

namespace susurrant {

// Writes a result as a file in one folder; a call names the file without
// its extension and gets the file's URL, or the error, back.
class ResultWriting {
public:
    virtual ~ResultWriting() = default;

    virtual const std::string& outputDir() const = 0;
    // The writers here take no options; the argument is there for others.
    virtual Outcome<std::string> write(const TranscriptionResult& result, const std::string& file,
                                       const std::optional<nlohmann::json>& options = std::nullopt) = 0;
    virtual std::string formatTime(float seconds, bool alwaysIncludeHours, const std::string& decimalMarker) const;

    // "HH:MM:SS,mmm --> HH:MM:SS,mmm" SubRip cue with its number.
    std::string formatSegment(long long index, float start, float end, const std::string& text) const;
    // "MM:SS.mmm --> MM:SS.mmm" WebVTT cue; hours appear from one hour on.
    std::string formatTiming(float start, float end, const std::string& text) const;

    // The file: URL of an absolute path, each byte outside the path
    // characters percent-encoded.
    static std::string fileURLString(const std::filesystem::path& path);

protected:
    // The one write path of the writers: "<outputDir>/<file>.<extension>"
    // replaced atomically with the text `render` makes; any failure, the
    // rendering's included, comes back as the outcome's error.
    Outcome<std::string> writeFile(const std::string& file, const std::string& extension,
                                   const std::function<std::string()>& render) const;
};

}  // namespace susurrant
