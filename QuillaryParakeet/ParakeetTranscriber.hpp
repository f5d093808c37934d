#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "Platform/Errors/Error.hpp"
#include "QuillaryCore/Tools/Timeout.hpp"
#include "QuillaryCore/Transcription/SharedLoad.hpp"
#include "QuillaryCore/Transcription/Transcriber.hpp"
#include "TidewaterAudio/ASR/Parakeet/ASRResult.hpp"
#include "TidewaterAudio/ASR/Parakeet/SlidingWindow/TDT/AsrManager.hpp"
#include "TidewaterAudio/Shared/Language.hpp"

namespace quillary::parakeet {

class ParakeetTranscriberError : public platform::Error {
public:
    enum class Kind { audioFormat, modelLoad };
    static ParakeetTranscriberError audioFormat(const std::string& message);
    static ParakeetTranscriberError modelLoad(const std::string& message);
    Kind kind() const { return kind_; }
    // audioFormat("<message>") or modelLoad("<message>")
    std::string logDescription() const override;

private:
    ParakeetTranscriberError(Kind kind, std::string message, const std::string& description)
        : platform::Error(description), kind_(kind), message_(std::move(message)) {}
    Kind kind_;
    std::string message_;
};

// The speech toolkit's Parakeet-TDT v3 behind the pipeline's Transcriber.
// The model loads on first use, once: the load runs on a thread of its own
// under the model-load time-out, and every caller that needs it meanwhile
// waits for that one outcome, each free to stop waiting when asked to stop.
// A failed or timed-out load leaves the transcriber cold for the next call.
class ParakeetTranscriber : public Transcriber {
public:
    // Produces a ready manager, reporting fractions from 0 to 1; its stop
    // token is requested when the time-out passes.
    using ManagerLoader = std::function<std::shared_ptr<tidewater::AsrManager>(
        const std::function<void(double)>& progress, std::stop_token stop)>;

    explicit ParakeetTranscriber(std::string modelTag, ManagerLoader loader = standardLoader(),
                                 double loadTimeoutSeconds = modelLoadTimeoutSeconds);
    ~ParakeetTranscriber() override;
    ParakeetTranscriber(const ParakeetTranscriber&) = delete;
    ParakeetTranscriber& operator=(const ParakeetTranscriber&) = delete;

    bool isWarm() override;
    // The confidence of the latest transcription this thread made with this
    // transcriber; none before its first and after an empty result. Kept per
    // thread, so a run never reads the confidence of another run in flight.
    std::optional<double> lastConfidence() const;

    TranscriptionResult transcribe(const std::filesystem::path& audioURL, const std::optional<std::string>& language,
                                   std::stop_token stop) override;
    TranscriptionResult transcribe(const std::filesystem::path& audioURL, const std::optional<std::string>& language,
                                   const Progress& progress, std::stop_token stop) override;
    // The context is not used: Parakeet takes no prompt.
    TranscriptionResult transcribe(const std::filesystem::path& audioURL, const std::optional<std::string>& language,
                                   const std::optional<TranscriptionContext>& context, const Progress& progress,
                                   std::stop_token stop) override;
    // Drops a loaded model; nothing while a load runs or when none is held.
    void releaseModel() override;

    // Downloads and test-loads the model into the toolkit's cache, without
    // a time-out; no transcriber keeps what it loads.
    static void prewarmModel(const std::function<void(double)>& progress);
    // The toolkit's download and load of v3 with the int8 encoder.
    static ManagerLoader standardLoader();
    // The toolkit's hint for a code such as "pt-BR"; none for an unknown one.
    static std::optional<tidewater::Language> tidewaterLanguage(const std::optional<std::string>& code);
    // Segments from the token timings, else one segment of the whole text.
    static std::vector<TranscriptionSegment> segments(const std::string& trimmedText,
                                                      const std::vector<tidewater::TokenTiming>& tokenTimings,
                                                      double duration);

private:
    std::shared_ptr<tidewater::AsrManager> loadedManager(const Progress& progress, std::stop_token stop);
    std::shared_ptr<tidewater::AsrManager> loadManager(const Progress& report, std::stop_token stop) const;
    void logLoadTimedOut(double elapsedSeconds) const;
    TranscriptionResult emptyResult(const std::optional<std::string>& language, const Progress& progress);
    TranscriptionResult result(std::string text, std::vector<TranscriptionSegment> segments,
                               const std::optional<std::string>& language) const;
    void setLastConfidence(std::optional<double> confidence);
    static void logChecksumGateIfPinned();

    const std::string modelTag_;
    const ManagerLoader loader_;
    const double loadTimeoutSeconds_;
    const std::uint64_t identity_;
    // A caller that stops only stops waiting: the load goes on for the others.
    SharedLoad<tidewater::AsrManager> asr_;  // last, so its load ends before the state it uses goes
};

}  // namespace quillary::parakeet
