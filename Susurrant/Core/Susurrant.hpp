#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "HollowfenCore/Hub/HubProgress.hpp"
#include "HollowfenCore/Models/ModelState.hpp"
#include "Susurrant/Core/HubAccess.hpp"
#include "Susurrant/Core/ModelSupportConfig.hpp"
#include "Susurrant/Core/ModelVariant.hpp"
#include "Susurrant/Core/Progress.hpp"
#include "Susurrant/Core/SusurrantConfig.hpp"
#include "Susurrant/Core/TranscribeTask.hpp"
#include "Susurrant/Core/TranscriptionResult.hpp"
#include "Susurrant/Core/TranscriptionState.hpp"
#include "Susurrant/Utilities/WhisperError.hpp"

namespace susurrant {

using DownloadProgressCallback = std::function<void(const hollowfen::HubProgress&)>;

// The Whisper engine's main class: the five stages, the tokenizer, the
// model folder and state, and the transcription entry points. Operations
// block their caller; batch and chunked transcription run their inputs on
// threads of their own and join them before returning. The models run one
// transcription or detection at a time (the stages hold state without locks
// of their own), so concurrent calls on one object are safe and give what
// sequential ones give.
class Susurrant {
public:
    using ModelState = hollowfen::ModelState;
    using ModelStateCallback = std::function<void(std::optional<ModelState> oldState, ModelState newState)>;
    using TranscriptionStateCallback = std::function<void(TranscriptionState)>;
    using SegmentDiscoveryCallback = std::function<void(const std::vector<TranscriptionSegment>&)>;
    using LanguageDetection = std::pair<std::string, std::map<std::string, float>>;

    static constexpr int sampleRate = 16000;
    static constexpr int hopLength = 160;
    static constexpr float secondsPerTimeToken = 0.02f;
    static constexpr std::int64_t defaultWindowSamples = 480000;

    // Start-up's first part: the configuration's values and stages, or the
    // package's own. Nothing is fetched or loaded; `startUp` does that.
    // `hubConnection` is what every hub request goes through (tests bring one
    // that reaches a loopback hub).
    explicit Susurrant(const SusurrantConfig& config,
                       hollowfen::HubApi::Connection hubConnection = hollowfen::HubApi::Connection::standard());
    virtual ~Susurrant();
    Susurrant(const Susurrant&) = delete;
    Susurrant& operator=(const Susurrant&) = delete;

    // A new object after the whole start-up; throws its first error.
    static std::shared_ptr<Susurrant> create(
        const SusurrantConfig& config,
        hollowfen::HubApi::Connection hubConnection = hollowfen::HubApi::Connection::standard());
    // Start-up's second part, through the overridable operations: set up
    // the model folder, then prewarm and load as the configuration asks.
    void startUp(const SusurrantConfig& config, std::stop_token stop = {});

    // ---- Stored state
    ModelVariant modelVariant() const { return modelVariant_; }
    ModelState modelState() const;
    const ModelComputeOptions& modelCompute() const { return modelCompute_; }
    void setModelCompute(ModelComputeOptions compute) { modelCompute_ = compute; }
    const AudioInputConfig& audioInputConfig() const { return audioInputConfig_; }
    void setAudioInputConfig(AudioInputConfig config) { audioInputConfig_ = std::move(config); }
    std::shared_ptr<const WhisperTokenizer> tokenizer() const { return tokenizer_; }
    // Also the text decoder's tokenizer, so the decoder always uses this one.
    void setTokenizer(std::shared_ptr<const WhisperTokenizer> tokenizer);
    const std::shared_ptr<AudioProcessing>& audioProcessor() const { return audioProcessor_; }
    void setAudioProcessor(std::shared_ptr<AudioProcessing> stage) { audioProcessor_ = std::move(stage); }
    const std::shared_ptr<FeatureExtracting>& featureExtractor() const { return featureExtractor_; }
    void setFeatureExtractor(std::shared_ptr<FeatureExtracting> stage) { featureExtractor_ = std::move(stage); }
    const std::shared_ptr<AudioEncoding>& audioEncoder() const { return audioEncoder_; }
    void setAudioEncoder(std::shared_ptr<AudioEncoding> stage) { audioEncoder_ = std::move(stage); }
    const std::shared_ptr<TextDecoding>& textDecoder() const { return textDecoder_; }
    void setTextDecoder(std::shared_ptr<TextDecoding> stage) { textDecoder_ = std::move(stage); }
    const std::shared_ptr<SegmentSeeking>& segmentSeeker() const { return segmentSeeker_; }
    void setSegmentSeeker(std::shared_ptr<SegmentSeeking> stage) { segmentSeeker_ = std::move(stage); }
    const std::shared_ptr<VoiceActivityDetector>& voiceActivityDetector() const { return voiceActivityDetector_; }
    void setVoiceActivityDetector(std::shared_ptr<VoiceActivityDetector> vad) {
        voiceActivityDetector_ = std::move(vad);
    }
    TranscriptionTimings currentTimings() const;
    // The progress of the runs under way: one unit per run.
    std::shared_ptr<Progress> progress() const;
    const std::optional<std::filesystem::path>& modelFolder() const { return modelFolder_; }
    void setModelFolder(std::optional<std::filesystem::path> folder) { modelFolder_ = std::move(folder); }
    const std::optional<std::filesystem::path>& tokenizerFolder() const { return tokenizerFolder_; }
    void setTokenizerFolder(std::optional<std::filesystem::path> folder) { tokenizerFolder_ = std::move(folder); }
    bool useBackgroundDownloadSession() const { return useBackgroundDownloadSession_; }
    // Callbacks may be called from any thread; set them before starting work.
    SegmentDiscoveryCallback segmentDiscoveryCallback;
    ModelStateCallback modelStateCallback;
    TranscriptionStateCallback transcriptionStateCallback;

    // ---- Class-wide values
    // The machine's hardware model identifier, read once per process.
    static std::string deviceName();

    // ---- Model support
    static ModelSupport recommendedModels();
    // From the repository's support file, or the built-in table whenever it
    // cannot be listed, fetched or decoded; never fails.
    static ModelSupport recommendedRemoteModels(const HubAccess& hub,
                                                const std::string& from = SusurrantConfig::defaultModelRepo,
                                                const std::string& remoteConfigName = "config.json",
                                                std::stop_token stop = {});
    static ModelSupportConfig fetchModelSupportConfig(const HubAccess& hub,
                                                      const std::string& from = SusurrantConfig::defaultModelRepo,
                                                      const std::string& remoteConfigName = "config.json",
                                                      std::stop_token stop = {});
    // The supported variants of this machine that match any glob, once
    // each, in presentation order.
    static std::vector<std::string> fetchAvailableModels(const HubAccess& hub, const std::string& from,
                                                         const std::vector<std::string>& matching,
                                                         const std::string& remoteConfigName = "config.json",
                                                         std::stop_token stop = {});

    // ---- Download and set-up
    // Fetches the one repository folder whose name ends in the variant
    // (trying "*<variant>/*", then "*openai*<variant>/*") and returns its
    // local copy. Throws WhisperError::modelsUnavailable when no folder or
    // several match, and the hub client's error unchanged.
    static std::filesystem::path download(const std::string& variant, const HubAccess& hub = {},
                                          bool useBackgroundSession = false,
                                          const std::string& from = SusurrantConfig::defaultModelRepo,
                                          const DownloadProgressCallback& progressCallback = {},
                                          std::stop_token stop = {});
    // The local copy of the folder download() would fetch, found by the same
    // two searches among the files already fetched, when every one of them is
    // there intact (the hub client's records: size and checksum). Reads the
    // disk only; none when the folder is missing, damaged or not one.
    static std::optional<std::filesystem::path> localModelFolder(
        const std::string& variant, const HubAccess& hub = {},
        const std::string& from = SusurrantConfig::defaultModelRepo);
    // A given folder is taken as it is; otherwise, with `download`, the
    // variant (or this machine's recommended one) is fetched. A failed fetch
    // throws WhisperError::modelsUnavailable and leaves the folder unchanged.
    virtual void setupModels(const std::optional<std::string>& model,
                             const std::optional<std::filesystem::path>& downloadBase,
                             const std::optional<std::string>& modelRepo, const std::optional<std::string>& modelToken,
                             const std::optional<std::string>& modelFolder, bool download,
                             const std::string& remoteConfigName, const std::string& endpoint,
                             std::stop_token stop = {});

    // ---- Load, prewarm, unload
    // Loads (or prewarms: loads and releases) mel, decoder and encoder from
    // the model folder; loading also brings the tokenizer. Throws
    // WhisperError::modelsUnavailable for a missing folder or model file, and
    // the executor's error for a malformed one; the state then stays
    // `loading` or `prewarming`.
    virtual void loadModels(bool prewarmMode = false);
    virtual void prewarmModels();
    virtual void loadTokenizerIfNeeded();
    virtual void unloadModels();
    // Stops any live recording and starts fresh timings.
    virtual void clearState();
    // The package logger's callback for the whole process; empty removes it.
    virtual void loggingCallback(hollowfen::Logging::Callback callback);

    // ---- Language detection: the first 30 s only
    virtual LanguageDetection detectLanguage(const std::string& audioPath, std::stop_token stop = {});
    virtual LanguageDetection detectLangauge(const std::vector<float>& audioArray, std::stop_token stop = {});

    // ---- Batches: one outcome per input, in input order; never throws
    std::vector<std::optional<TranscriptionResultList>> transcribe(const std::vector<std::string>& audioPaths,
                                                                   const std::optional<DecodingOptions>& decodeOptions,
                                                                   const TranscriptionCallback& callback = {},
                                                                   std::stop_token stop = {});
    virtual std::vector<Outcome<TranscriptionResultList>> transcribeWithResults(
        const std::vector<std::string>& audioPaths, const std::optional<DecodingOptions>& decodeOptions,
        const TranscriptionCallback& callback = {}, std::stop_token stop = {});
    std::vector<std::optional<TranscriptionResultList>> transcribe(const std::vector<std::vector<float>>& audioArrays,
                                                                   const std::optional<DecodingOptions>& decodeOptions,
                                                                   const TranscriptionCallback& callback = {},
                                                                   std::stop_token stop = {});
    virtual std::vector<Outcome<TranscriptionResultList>> transcribeWithResults(
        const std::vector<std::vector<float>>& audioArrays, const std::optional<DecodingOptions>& decodeOptions,
        const TranscriptionCallback& callback = {}, std::stop_token stop = {});
    // Runs the arrays in batches as large as the largest worker count of the
    // options (all at once for 0); lists of unequal length give one failure.
    virtual std::vector<Outcome<TranscriptionResultList>> transcribeWithOptions(
        const std::vector<std::vector<float>>& audioArrays,
        const std::vector<std::optional<DecodingOptions>>& decodeOptionsArray,
        const std::optional<std::vector<std::int64_t>>& seekOffsets, const TranscriptionCallback& callback = {},
        std::stop_token stop = {});

    // ---- One file or array
    virtual TranscriptionResultList transcribe(const std::string& audioPath,
                                               const std::optional<DecodingOptions>& decodeOptions = std::nullopt,
                                               const TranscriptionCallback& callback = {}, std::stop_token stop = {});
    // Audio longer than one window is cut at quiet points and its chunks
    // transcribed concurrently when the options ask for `vad` chunking.
    // Throws WhisperError::transcriptionFailed when every chunk fails.
    virtual TranscriptionResultList transcribe(const std::vector<float>& audioArray,
                                               const std::optional<DecodingOptions>& decodeOptions = std::nullopt,
                                               const TranscriptionCallback& callback = {},
                                               const SegmentDiscoveryCallback& segmentCallback = {},
                                               std::stop_token stop = {});
    virtual std::unique_ptr<TranscribeTask> setupTranscribeTask(
        const TranscriptionTimings& currentTimings, std::shared_ptr<Progress> progress,
        std::shared_ptr<AudioProcessing> audioProcessor, std::shared_ptr<AudioEncoding> audioEncoder,
        std::shared_ptr<FeatureExtracting> featureExtractor, std::shared_ptr<SegmentSeeking> segmentSeeker,
        std::shared_ptr<TextDecoding> textDecoder, std::shared_ptr<const WhisperTokenizer> tokenizer);
    virtual TranscriptionResultList runTranscribeTask(const std::vector<float>& audioArray,
                                                      const std::optional<DecodingOptions>& decodeOptions,
                                                      const TranscriptionCallback& callback,
                                                      const SegmentDiscoveryCallback& segmentCallback,
                                                      std::stop_token stop = {});

protected:
    // Sets the state, then tells the callback the old and the new one.
    void changeModelState(ModelState newState);
    HubAccess hubAccess(const std::optional<std::filesystem::path>& downloadBase,
                        const std::optional<std::string>& token, const std::string& endpoint) const;
    std::int64_t windowSamples() const;
    // Seconds on the steady clock every stage time is measured with.
    static double clockSeconds();

private:
    void loadModelsIfNeeded();
    // The class's progress: a run adds one unit and completes it.
    std::shared_ptr<Progress> beginRun();
    void finishRun(const std::shared_ptr<Progress>& run);
    void replaceProgress();
    TranscriptionResultList transcribeChunks(const std::vector<float>& audioArray, const DecodingOptions& options,
                                             const TranscriptionCallback& callback, std::stop_token stop);
    std::vector<Outcome<TranscriptionResultList>> transcribeBatch(
        const std::vector<std::vector<float>>& audioArrays,
        const std::vector<std::optional<DecodingOptions>>& decodeOptionsArray,
        const std::optional<std::vector<std::int64_t>>& seekOffsets, const TranscriptionCallback& callback,
        std::size_t first, std::size_t count, std::stop_token stop);

    ModelVariant modelVariant_ = ModelVariant::tiny;
    ModelState modelState_ = ModelState::unloaded;
    ModelComputeOptions modelCompute_;
    AudioInputConfig audioInputConfig_;
    std::shared_ptr<const WhisperTokenizer> tokenizer_;
    std::shared_ptr<AudioProcessing> audioProcessor_;
    std::shared_ptr<FeatureExtracting> featureExtractor_;
    std::shared_ptr<AudioEncoding> audioEncoder_;
    std::shared_ptr<TextDecoding> textDecoder_;
    std::shared_ptr<SegmentSeeking> segmentSeeker_;
    std::shared_ptr<VoiceActivityDetector> voiceActivityDetector_;
    TranscriptionTimings currentTimings_;
    std::shared_ptr<Progress> progress_;
    std::optional<std::filesystem::path> modelFolder_;
    std::optional<std::filesystem::path> tokenizerFolder_;
    bool useBackgroundDownloadSession_ = false;
    hollowfen::HubApi::Connection hubConnection_;

    // One model run at a time: held by every transcription run and
    // detection, and by the load that either may start.
    std::mutex modelLock_;
    // Guards the state, the timings and the progress, which runs on other
    // threads read and change.
    mutable std::mutex stateLock_;
};

}  // namespace susurrant
