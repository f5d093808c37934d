#pragma once

#include <atomic>
#include <memory>

#include "QuillaryCore/Transcription/Transcriber.hpp"

namespace quillary::qwen {

// A primary engine with a backup that takes over for good once the primary
// has failed, so an engine that cannot run on this machine costs one failed
// attempt. A stop request is never a failure: it passes through and leaves
// the primary in use. Safe to call from several threads; calls already
// running on the primary when it fails finish there.
class FallbackTranscriber : public Transcriber {
public:
    FallbackTranscriber(std::shared_ptr<Transcriber> primary, std::shared_ptr<Transcriber> fallback);

    bool isWarm() override;
    TranscriptionResult transcribe(const std::filesystem::path& audioURL, const std::optional<std::string>& language,
                                   std::stop_token stop) override;
    TranscriptionResult transcribe(const std::filesystem::path& audioURL, const std::optional<std::string>& language,
                                   const Progress& progress, std::stop_token stop) override;
    TranscriptionResult transcribe(const std::filesystem::path& audioURL, const std::optional<std::string>& language,
                                   const std::optional<TranscriptionContext>& context, const Progress& progress,
                                   std::stop_token stop) override;

    bool primaryDisabled() const { return primaryDisabled_; }

private:
    std::shared_ptr<Transcriber> primary_;
    std::shared_ptr<Transcriber> fallback_;
    std::atomic<bool> primaryDisabled_ = false;
};

}  // namespace quillary::qwen
