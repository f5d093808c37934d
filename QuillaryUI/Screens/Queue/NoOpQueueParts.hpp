#pragma once

#include "QuillaryCore/Pipeline/EpisodeDownloader.hpp"
#include "QuillaryCore/Pipeline/ImageOCRProcessor.hpp"
#include "QuillaryCore/Pipeline/LibraryWriter.hpp"
#include "QuillaryCore/Transcription/Transcriber.hpp"

namespace quillary::ui {

// The parts of a queue that must process nothing: every operation fails
// permanently with "no-op", so an episode that reaches one is never retried.
class NoOpDownloader : public EpisodeDownloader {
public:
    std::filesystem::path download(const Episode& episode, std::stop_token stop) const override;
};

class NoOpTranscriber : public Transcriber {
public:
    TranscriptionResult transcribe(const std::filesystem::path& audioURL, const std::optional<std::string>& language,
                                   std::stop_token stop) override;
    TranscriptionResult transcribe(const std::filesystem::path& audioURL, const std::optional<std::string>& language,
                                   const Progress& progress, std::stop_token stop) override;
    TranscriptionResult transcribe(const std::filesystem::path& audioURL, const std::optional<std::string>& language,
                                   const std::optional<TranscriptionContext>& context, const Progress& progress,
                                   std::stop_token stop) override;
};

class NoOpOCRProcessor : public ImageOCRProcessor {
public:
    std::string process(const Episode& episode, const std::filesystem::path& mediaPath,
                        std::stop_token stop) const override;
};

class NoOpLibraryWriter : public LibraryWriter {
public:
    std::filesystem::path write(const Episode& episode, const std::optional<TranscriptionResult>& transcript,
                                const std::optional<std::string>& ocrText,
                                const std::optional<std::filesystem::path>& mediaPath) const override;
};

}  // namespace quillary::ui
