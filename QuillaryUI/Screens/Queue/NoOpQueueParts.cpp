#include "QuillaryUI/Screens/Queue/NoOpQueueParts.hpp"

#include "QuillaryCore/Pipeline/PipelineError.hpp"

namespace quillary::ui {
namespace {

[[noreturn]] void fail() { throw PipelineError::permanent("no-op"); }

}  // namespace

std::filesystem::path NoOpDownloader::download(const Episode&, std::stop_token) const { fail(); }

TranscriptionResult NoOpTranscriber::transcribe(const std::filesystem::path&, const std::optional<std::string>&,
                                                std::stop_token) {
    fail();
}

TranscriptionResult NoOpTranscriber::transcribe(const std::filesystem::path&, const std::optional<std::string>&,
                                                const Progress& progress, std::stop_token) {
    if (progress) progress(0);
    fail();
}

TranscriptionResult NoOpTranscriber::transcribe(const std::filesystem::path&, const std::optional<std::string>&,
                                                const std::optional<TranscriptionContext>&, const Progress& progress,
                                                std::stop_token) {
    if (progress) progress(0);
    fail();
}

std::string NoOpOCRProcessor::process(const Episode&, const std::filesystem::path&, std::stop_token) const { fail(); }

std::filesystem::path NoOpLibraryWriter::write(const Episode&, const std::optional<TranscriptionResult>&,
                                               const std::optional<std::string>&,
                                               const std::optional<std::filesystem::path>&) const {
    fail();
}

}  // namespace quillary::ui
