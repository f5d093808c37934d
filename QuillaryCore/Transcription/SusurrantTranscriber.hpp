#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "QuillaryCore/Tools/Timeout.hpp"
#include "QuillaryCore/Transcription/SharedLoad.hpp"
#include "QuillaryCore/Transcription/Transcriber.hpp"
#include "QuillaryCore/Transcription/WhisperPromptTokenizing.hpp"
#include "Susurrant/Core/DecodingOptions.hpp"
#include "Susurrant/Core/Susurrant.hpp"
#include "Susurrant/Core/SusurrantConfig.hpp"

namespace quillary {

// The pipeline's Whisper engine over the Whisper package. The package engine
// is built, fetched and loaded on first use, once: callers arriving while a
// load runs wait for that load and share its outcome, and a failed load
// leaves the next call to try afresh. The time-out covers the download and
// the loading of the models (tokenizer included), so even the first
// transcription runs with its prompt tokens. Once loaded the model stays for
// the transcriber's life. Transcriptions may run concurrently; the package
// runs them one model pass at a time.
class SusurrantTranscriber : public Transcriber {
public:
    // Builds the package engine from its configuration and starts it up
    // (the model variant fetched when missing, its folder resolved). The
    // default reaches the package's own model repository; tests bring one
    // that reaches a hub on 127.0.0.1 or a local model folder.
    using EngineFactory = std::function<std::shared_ptr<susurrant::Susurrant>(const susurrant::SusurrantConfig&,
                                                                              std::stop_token)>;

    // The settings' model name as the package's variant id: trimmed, empty
    // as "large-v3-turbo", without "openai_whisper-", "-turbo" as "_turbo".
    static std::string susurrantModelID(std::string_view settingsValue);

    explicit SusurrantTranscriber(std::string model, EngineFactory makeEngine = {},
                                  double loadTimeoutSeconds = modelLoadTimeoutSeconds);

    const std::string& modelName() const { return modelName_; }

    bool isWarm() override;
    using Transcriber::transcribe;
    TranscriptionResult transcribe(const std::filesystem::path& audioURL, const std::optional<std::string>& language,
                                   std::stop_token stop) override;
    TranscriptionResult transcribe(const std::filesystem::path& audioURL, const std::optional<std::string>& language,
                                   const Progress& progress, std::stop_token stop) override;
    // Progress stays within 0 to 0.98; the pipeline reports the rest.
    // Throws TimeoutError when the first load passes its bound,
    // SusurrantTranscriberError when it fails otherwise, and the package's
    // errors unchanged.
    TranscriptionResult transcribe(const std::filesystem::path& audioURL, const std::optional<std::string>& language,
                                   const std::optional<TranscriptionContext>& context, const Progress& progress,
                                   std::stop_token stop) override;

    // The context's prompt, then its glossary joined by ", ", each trimmed,
    // joined by a blank; nothing when both are empty.
    static std::optional<std::string> promptString(const std::optional<TranscriptionContext>& context);
    // The prompt's ids; nothing without a prompt, a tokenizer or any id.
    static std::optional<std::vector<int>> promptTokens(const std::optional<TranscriptionContext>& context,
                                                        const WhisperPromptTokenizing* tokenizer);
    // The fraction done when the package decodes 30-second window `windowId`
    // of a recording of `durationSeconds` (0: unknown), within 0 to 0.98.
    static double progressFraction(std::int64_t windowId, double durationSeconds);
    // The options of every transcription: greedy with the temperature
    // fallback, the quality thresholds, language detection without a language.
    static susurrant::DecodingOptions decodingOptions(const std::optional<std::string>& language,
                                                      const std::optional<std::vector<int>>& promptTokens);

private:
    // The package's own repository and download folder, all three models on
    // the processor and graphics, the package's logging kept quiet; a model
    // complete in the hub's local copy is given as the model folder.
    static susurrant::SusurrantConfig engineConfig(const std::string& model);

    std::shared_ptr<susurrant::Susurrant> loadedEngine(std::stop_token stop);
    // Builds, fetches and loads the engine, logging as it goes; runs under the time-out.
    std::shared_ptr<susurrant::Susurrant> loadEngine(std::stop_token stop) const;
    std::shared_ptr<susurrant::Susurrant> buildEngine(std::stop_token stop) const;
    void logLoadTimedOut(double elapsedSeconds) const;
    std::optional<std::vector<int>> biasingTokens(const susurrant::Susurrant& engine,
                                                 const std::optional<TranscriptionContext>& context) const;

    const std::string modelName_;
    const EngineFactory makeEngine_;
    const double loadTimeoutSeconds_;
    SharedLoad<susurrant::Susurrant> engine_;  // last, so its load ends before the state it uses goes
};

}  // namespace quillary
