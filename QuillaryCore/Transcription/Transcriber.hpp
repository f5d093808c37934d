#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>

#include "QuillaryCore/Transcription/TranscriptionContext.hpp"
#include "QuillaryCore/Transcription/TranscriptionResult.hpp"

namespace quillary {

// What the pipeline holds instead of a speech engine. Calls block the worker
// thread that makes them; `stop` asks a running transcription to end, which
// it reports by throwing. Errors thrown are the engine's own.
class Transcriber {
public:
    // Receives fractions from 0.0 to 1.0, from any thread, possibly concurrently
    // with the caller's own work.
    using Progress = std::function<void(double)>;

    virtual ~Transcriber() = default;

    // True when a transcription can start without loading a model. Never loads.
    virtual bool isWarm() { return true; }

    virtual TranscriptionResult transcribe(const std::filesystem::path& audioURL,
                                           const std::optional<std::string>& language, std::stop_token stop) = 0;

    // Default: reports 0.0 once, then transcribes without further progress.
    virtual TranscriptionResult transcribe(const std::filesystem::path& audioURL,
                                           const std::optional<std::string>& language, const Progress& progress,
                                           std::stop_token stop);

    // The call the pipeline makes. Default: the context is dropped.
    virtual TranscriptionResult transcribe(const std::filesystem::path& audioURL,
                                           const std::optional<std::string>& language,
                                           const std::optional<TranscriptionContext>& context,
                                           const Progress& progress, std::stop_token stop);

    // Frees a loaded model so another engine can load. Default: nothing.
    virtual void releaseModel() {}
};

}  // namespace quillary
