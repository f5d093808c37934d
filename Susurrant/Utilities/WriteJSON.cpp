#include "Susurrant/Utilities/WriteJSON.hpp"

#include <filesystem>

#include "Platform/Files/FileIO.hpp"

namespace susurrant {

Outcome<std::string> WriteJSON::write(const TranscriptionResult& result, const std::string& file,
                                      const std::optional<nlohmann::json>&) {
    std::filesystem::path path = std::filesystem::path(outputDir_) / (file + ".json");
    try {
        // Invalid UTF-8 in a text is replaced rather than failing the dump.
        std::string text = encodeTranscriptionResult(result).dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
        platform::files::writeFile(path, text);
        return Outcome<std::string>::success(fileURLString(path));
    } catch (const std::exception&) {
        return Outcome<std::string>::failure(std::current_exception());
    }
}

}  // namespace susurrant
