#include "Susurrant/Utilities/WriteJSON.hpp"

namespace susurrant {

Outcome<std::string> WriteJSON::write(const TranscriptionResult& result, const std::string& file,
                                      const std::optional<nlohmann::json>&) {
    return writeFile(file, "json", [&] {
        // Invalid UTF-8 in a text is replaced rather than failing the dump.
        return encodeTranscriptionResult(result).dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    });
}

}  // namespace susurrant
