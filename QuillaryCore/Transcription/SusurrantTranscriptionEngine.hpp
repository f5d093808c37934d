#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "QuillaryCore/Models/Episode.hpp"
#include "QuillaryCore/Tools/BinaryManager.hpp"
#include "QuillaryCore/Tools/Subprocess.hpp"
#include "QuillaryCore/Transcription/SusurrantTranscriber.hpp"
#include "QuillaryCore/Transcription/TranscriptionArtifacts.hpp"
#include "QuillaryCore/Transcription/TranscriptionSegment.hpp"

namespace quillary {

// One episode through Whisper on its own: audio the package cannot read is
// converted by ffmpeg to a 16 kHz mono 16-bit WAV first, the transcription
// is bounded by a time-out that grows with the file, and the result comes
// back as text, SRT and Markdown. Its SRT writing is the one every SRT file
// of the library goes through. Calls may run at the same time; each
// conversion has a temporary file of its own.
class SusurrantTranscriptionEngine {
public:
    SusurrantTranscriptionEngine(std::shared_ptr<SusurrantTranscriber> transcriber, BinaryManager binaryManager,
                                 Subprocess subprocess);

    // Throws PipelineError (permanent for unreadable or unconvertible audio
    // and failed transcriptions, transient when the time-out passes),
    // SubprocessError when ffmpeg cannot be started or hangs, and
    // platform::concurrency::CancelledError when `stop` ends the run.
    // `source` "youtube" selects the YouTube layout of the Markdown.
    TranscriptionArtifacts transcribe(const std::filesystem::path& audioURL, const Episode& episode,
                                      const std::string& source, std::stop_token stop = {}) const;

    // Cue number, time line, text and an empty line per segment, joined by
    // line feeds; an empty list gives an empty text.
    static std::string buildSRT(const std::vector<TranscriptionSegment>& segments);
    // "HH:MM:SS,mmm" from milliseconds rounded half away from zero; hours
    // take more digits past 99.
    static std::string formatSRTTime(double seconds);
    // Pieces between white space, empty ones not counted.
    static std::int64_t countWords(const std::string& text);
    static std::optional<double> computeMeanConfidence(const std::vector<TranscriptionSegment>& segments);

private:
    // The given file when the package reads its format, else a converted
    // temporary WAV.
    std::filesystem::path prepareAudio(const std::filesystem::path& audioURL, std::stop_token stop) const;
    std::filesystem::path convertToWAV(const std::filesystem::path& audioURL, const std::vector<std::uint8_t>& header,
                                       std::stop_token stop) const;

    std::shared_ptr<SusurrantTranscriber> transcriber_;
    BinaryManager binaryManager_;
    Subprocess subprocess_;
};

}  // namespace quillary
