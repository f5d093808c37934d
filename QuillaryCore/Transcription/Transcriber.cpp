#include "QuillaryCore/Transcription/Transcriber.hpp"

namespace quillary {

TranscriptionResult Transcriber::transcribe(const std::filesystem::path& audioURL,
                                            const std::optional<std::string>& language, const Progress& progress,
                                            std::stop_token stop) {
    if (progress) progress(0.0);
    return transcribe(audioURL, language, std::move(stop));
}

TranscriptionResult Transcriber::transcribe(const std::filesystem::path& audioURL,
                                            const std::optional<std::string>& language,
                                            const std::optional<TranscriptionContext>& /*context*/,
                                            const Progress& progress, std::stop_token stop) {
    return transcribe(audioURL, language, progress, std::move(stop));
}

}  // namespace quillary
