#include "Susurrant/Utilities/ResultWriting.hpp"

#include <cctype>
#include <cmath>
#include <cstdio>

#include "Platform/Files/FileIO.hpp"

namespace susurrant {

std::string ResultWriting::formatTime(float seconds, bool alwaysIncludeHours, const std::string& decimalMarker) const {
    int hours = static_cast<int>(seconds / 3600.0f);
    int minutes = static_cast<int>(std::fmod(seconds, 3600.0f) / 60.0f);
    int wholeSeconds = static_cast<int>(std::fmod(seconds, 60.0f));
    int milliseconds = static_cast<int>((seconds - std::floor(seconds)) * 1000.0f);
    char text[64];
    if (alwaysIncludeHours || hours >= 1) {
        std::snprintf(text, sizeof text, "%02d:%02d:%02d%s%03d", hours, minutes, wholeSeconds, decimalMarker.c_str(),
                      milliseconds);
    } else {
        std::snprintf(text, sizeof text, "%02d:%02d%s%03d", minutes, wholeSeconds, decimalMarker.c_str(), milliseconds);
    }
    return text;
}

std::string ResultWriting::formatSegment(long long index, float start, float end, const std::string& text) const {
    return std::to_string(index) + "\n" + formatTime(start, true, ",") + " --> " + formatTime(end, true, ",") + "\n" +
           text + "\n\n";
}

std::string ResultWriting::formatTiming(float start, float end, const std::string& text) const {
    return formatTime(start, false, ".") + " --> " + formatTime(end, false, ".") + "\n" + text + "\n\n";
}

Outcome<std::string> ResultWriting::writeFile(const std::string& file, const std::string& extension,
                                              const std::function<std::string()>& render) const {
    const std::filesystem::path path = std::filesystem::path(outputDir()) / (file + "." + extension);
    try {
        platform::files::writeFileAtomically(path, render());
        return Outcome<std::string>::success(fileURLString(path));
    } catch (const std::exception&) {
        return Outcome<std::string>::failure(std::current_exception());
    }
}

std::string ResultWriting::fileURLString(const std::filesystem::path& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string url = "file://";
    for (unsigned char c : std::filesystem::absolute(path).string()) {
        bool plain = std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~';
        if (plain) {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += hex[c >> 4];
            url += hex[c & 15];
        }
    }
    return url;
}

}  // namespace susurrant
