#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "QuillaryCore/Transcription/Transcriber.hpp"
#include "QuillaryParakeet/RouteDecision.hpp"
#include "QuillaryParakeet/TranscriptLanguageCheck.hpp"

namespace quillary::parakeet {

// The transcriber the pipeline sees when Parakeet is the chosen engine. It
// sends languages outside Parakeet's 25 to the backup engine; otherwise it
// runs Parakeet and keeps its output only when that looks like the expected
// language and is confident enough, else the backup transcribes again with
// the language left to its own detection. Parakeet stays loaded throughout,
// and a stop request never turns into a backup run. Holds no state between
// calls, so several may pass through at once.
class LanguageRoutingTranscriber : public Transcriber {
public:
    // The confidence of the Parakeet run that just ended; called on the
    // thread that ran it, right after it.
    using ConfidenceProvider = std::function<std::optional<double>()>;

    static constexpr double defaultMinConfidence = 0.55;

    // Without `hypotheses` only the confidence is checked.
    LanguageRoutingTranscriber(std::shared_ptr<Transcriber> parakeet, std::shared_ptr<Transcriber> whisper,
                               double minConfidence = defaultMinConfidence,
                               ConfidenceProvider confidenceProvider = {},
                               TranscriptLanguageCheck::LanguageHypotheses hypotheses = {});

    // Both engines are asked; true only when both are loaded.
    bool isWarm() override;
    TranscriptionResult transcribe(const std::filesystem::path& audioURL, const std::optional<std::string>& language,
                                   std::stop_token stop) override;
    TranscriptionResult transcribe(const std::filesystem::path& audioURL, const std::optional<std::string>& language,
                                   const Progress& progress, std::stop_token stop) override;
    TranscriptionResult transcribe(const std::filesystem::path& audioURL, const std::optional<std::string>& language,
                                   const std::optional<TranscriptionContext>& context, const Progress& progress,
                                   std::stop_token stop) override;

    static RouteDecision route(const std::optional<std::string>& expected);
    // Passes on the highest value reported so far, so what it passes never
    // falls; a value that is not a number changes nothing. One per call.
    static Progress monotonic(const Progress& progress);

private:
    TranscriptionResult parakeetThenVerify(const std::filesystem::path& audioURL,
                                           const std::optional<std::string>& language,
                                           const std::optional<TranscriptionContext>& context,
                                           const Progress& progress, std::stop_token stop);
    bool confident() const;

    std::shared_ptr<Transcriber> parakeet_;
    std::shared_ptr<Transcriber> whisper_;
    double minConfidence_;
    ConfidenceProvider confidenceProvider_;
    TranscriptLanguageCheck::LanguageHypotheses hypotheses_;
};

}  // namespace quillary::parakeet
