// The Whisper engine's audio preparation and transcription. They live with
// the pipeline's engines because their failures are the pipeline's own
// classified errors.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "Platform/Concurrency/Cancellation.hpp"
#include "Platform/Errors/ErrorText.hpp"
#include "Platform/Identifiers/UUID.hpp"
#include "QuillaryCore/Models/ShowSourceKind.hpp"
#include "QuillaryCore/Pipeline/PipelineError.hpp"
#include "QuillaryCore/Tools/Timeout.hpp"
#include "QuillaryCore/Transcription/SusurrantTranscriptionEngine.hpp"
#include "QuillaryCore/Transcription/TranscriptFormat.hpp"

namespace quillary {

namespace {

namespace fs = std::filesystem;

constexpr double kConversionTimeoutSeconds = 300;
constexpr std::size_t kHeaderBytes = 16;

std::vector<std::uint8_t> readHeader(const fs::path& audioURL) {
    const int file = ::open(audioURL.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) throw PipelineError::permanent(std::string("Cannot read audio file header: ") + std::strerror(errno));
    std::vector<std::uint8_t> header(kHeaderBytes);
    std::size_t filled = 0;
    while (filled < header.size()) {
        const ssize_t got = ::read(file, header.data() + filled, header.size() - filled);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        filled += static_cast<std::size_t>(got);
    }
    header.resize(filled);
    if (::close(file) != 0) {
        throw PipelineError::permanent(std::string("Cannot read audio file header: ") + std::strerror(errno));
    }
    return header;
}

std::string hexDigits(const std::vector<std::uint8_t>& header) {
    std::string digits;
    for (std::size_t i = 0; i < header.size() && i < 4; ++i) digits += fmt::format("{:02x}", header[i]);
    return digits;
}

void removeQuietly(const fs::path& file) {
    std::error_code ignored;
    fs::remove(file, ignored);
}

std::int64_t fileSize(const fs::path& file) {
    std::error_code error;
    const auto size = fs::file_size(file, error);
    return error ? 0 : static_cast<std::int64_t>(size);
}

std::string markdownFor(const Episode& episode, const std::string& source, const std::string& srt,
                        const std::optional<std::string>& language) {
    const auto now = TranscriptFormat::Clock::now();
    if (source == rawValue(ShowSourceKind::youtube)) {
        return TranscriptFormat::renderEpisodeMarkdown(episode.showSlug, episode.title, srt, source, std::nullopt,
                                                       std::nullopt, std::nullopt, episode.pubDate, now, {});
    }
    const std::map<std::string, std::string> meta = {{"guid", episode.guid},
                                                     {"show_slug", episode.showSlug},
                                                     {"title", episode.title},
                                                     {"pub_date", episode.pubDate},
                                                     {"mp3_url", episode.mp3Url}};
    return TranscriptFormat::frontmatter(meta, std::nullopt, language, std::string(), {}) +
           TranscriptFormat::banner(episode.pubDate, now) + TranscriptFormat::srtToPlainText(srt) + "\n";
}

}  // namespace

fs::path SusurrantTranscriptionEngine::prepareAudio(const fs::path& audioURL, std::stop_token stop) const {
    const std::vector<std::uint8_t> header = readHeader(audioURL);
    if (TranscriptFormat::isWhisperNativeAudio(header)) return audioURL;
    return convertToWAV(audioURL, header, std::move(stop));
}

fs::path SusurrantTranscriptionEngine::convertToWAV(const fs::path& audioURL, const std::vector<std::uint8_t>& header,
                                                    std::stop_token stop) const {
    const std::optional<fs::path> ffmpeg = binaryManager_.resolvedPath(ManagedTool::ffmpeg);
    if (!ffmpeg) {
        throw PipelineError::permanent("ffmpeg not found but audio format requires conversion (header bytes: " +
                                       hexDigits(header) + "). Reopen Setup in Quillary (Settings) to install ffmpeg.");
    }
    std::error_code error;
    const fs::path output =
        fs::temp_directory_path(error) / ("quillary-" + platform::identifiers::newUUIDString() + ".wav");
    SubprocessResult result;
    try {
        result = subprocess_.run(*ffmpeg,
                                 {"-y", "-i", audioURL.string(), "-ar", "16000", "-ac", "1", "-c:a", "pcm_s16le",
                                  output.string()},
                                 kConversionTimeoutSeconds, std::nullopt, stop);
    } catch (...) {
        removeQuietly(output);
        throw;
    }
    if (result.exitCode != 0) {
        removeQuietly(output);
        throw PipelineError::permanent(fmt::format("ffmpeg conversion failed (exit {}): {}", result.exitCode,
                                                   result.stderr));
    }
    return output;
}

TranscriptionArtifacts SusurrantTranscriptionEngine::transcribe(const fs::path& audioURL, const Episode& episode,
                                                                const std::string& source,
                                                                std::stop_token stop) const {
    const fs::path prepared = prepareAudio(audioURL, stop);
    const auto timeout = static_cast<double>(TranscriptFormat::whisperTimeoutSeconds(fileSize(prepared)));
    std::optional<TranscriptionResult> result;
    std::exception_ptr failure;
    try {
        result = withTimeout<TranscriptionResult>(
            timeout,
            [&](std::stop_token token) {
                return transcriber_->transcribe(prepared, episode.detectedLanguage, std::nullopt, {}, token);
            },
            stop);
    } catch (...) {
        failure = std::current_exception();
    }
    if (prepared != audioURL) removeQuietly(prepared);

    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const platform::concurrency::CancelledError&) {
            throw;
        } catch (const TimeoutError& timedOut) {
            throw PipelineError::transient(fmt::format("Whisper transcription timed out after {:.0f}s", timedOut.seconds()));
        } catch (...) {
            throw PipelineError::permanent("Whisper transcription failed: " + platform::errorText(failure));
        }
    }
    const std::string srt = buildSRT(result->segments);
    return TranscriptionArtifacts{result->text,
                                  srt,
                                  markdownFor(episode, source, srt, result->language),
                                  countWords(result->text),
                                  computeMeanConfidence(result->segments),
                                  result->language};
}

}  // namespace quillary
