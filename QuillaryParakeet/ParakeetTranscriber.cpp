#include "QuillaryParakeet/ParakeetTranscriber.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <map>

#include <fmt/format.h>

#include "Platform/AVAudio/AVAudioFile.hpp"
#include "Platform/Concurrency/Cancellation.hpp"
#include "Platform/Unicode/Whitespace.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Tools/ModelPins.hpp"
#include "QuillaryParakeet/ParakeetCueGrouping.hpp"
#include "QuillaryParakeet/ParakeetLanguages.hpp"
#include "QuillaryParakeet/ParakeetWordAssembly.hpp"
#include "TidewaterAudio/ASR/Parakeet/ASRError.hpp"
#include "TidewaterAudio/ASR/Parakeet/SlidingWindow/TDT/AsrModels.hpp"
#include "TidewaterAudio/ASR/Parakeet/SlidingWindow/TDT/Decoder/TdtDecoderState.hpp"

namespace quillary::parakeet {
namespace {

constexpr const char* kComponent = "ParakeetTranscriber";
constexpr tidewater::AsrModelVersion kVersion = tidewater::AsrModelVersion::v3;
constexpr tidewater::ParakeetEncoderPrecision kPrecision = tidewater::ParakeetEncoderPrecision::int8;
constexpr std::int64_t kDecoderLayers = 2;

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

std::uint64_t nextIdentity() {
    static std::atomic<std::uint64_t> counter = 0;
    return ++counter;
}

// Transcriber identity → the confidence of its latest run on this thread.
std::map<std::uint64_t, std::optional<double>>& threadConfidences() {
    thread_local std::map<std::uint64_t, std::optional<double>> confidences;
    return confidences;
}

// A load fraction on the transcription's scale: 0.05 to 0.55.
double loadProgress(double fraction) {
    if (std::isnan(fraction) || fraction >= 1) return 0.55;
    return 0.05 + 0.5 * std::max(fraction, 0.0);
}

void report(const Transcriber::Progress& progress, double fraction) {
    if (progress) progress(fraction);
}

tidewater::DownloadProgressHandler forwarding(const std::function<void(double)>& progress) {
    return [progress](const tidewater::DownloadProgress& update) {
        if (progress) progress(update.fractionCompleted);
    };
}

}  // namespace

ParakeetTranscriberError ParakeetTranscriberError::audioFormat(const std::string& message) {
    return {Kind::audioFormat, message, "ParakeetTranscriber audio error: " + message};
}

ParakeetTranscriberError ParakeetTranscriberError::modelLoad(const std::string& message) {
    return {Kind::modelLoad, message, "ParakeetTranscriber model error: " + message};
}

std::string ParakeetTranscriberError::logDescription() const {
    return fmt::format("{}(\"{}\")", kind_ == Kind::audioFormat ? "audioFormat" : "modelLoad", message_);
}

ParakeetTranscriber::ParakeetTranscriber(std::string modelTag, ManagerLoader loader, double loadTimeoutSeconds)
    : modelTag_(std::move(modelTag)),
      loader_(std::move(loader)),
      loadTimeoutSeconds_(loadTimeoutSeconds),
      identity_(nextIdentity()),
      asr_(loadTimeoutSeconds, SharedLoad<tidewater::AsrManager>::StarterStop::leavesTheLoadRunning,
           [this](double elapsedSeconds) { logLoadTimedOut(elapsedSeconds); }) {}

ParakeetTranscriber::~ParakeetTranscriber() = default;

bool ParakeetTranscriber::isWarm() { return asr_.loaded() != nullptr; }

std::optional<double> ParakeetTranscriber::lastConfidence() const {
    const auto& confidences = threadConfidences();
    const auto found = confidences.find(identity_);
    return found == confidences.end() ? std::nullopt : found->second;
}

void ParakeetTranscriber::setLastConfidence(std::optional<double> confidence) {
    threadConfidences()[identity_] = confidence;
}

TranscriptionResult ParakeetTranscriber::transcribe(const std::filesystem::path& audioURL,
                                                    const std::optional<std::string>& language, std::stop_token stop) {
    return transcribe(audioURL, language, Progress{}, std::move(stop));
}

TranscriptionResult ParakeetTranscriber::transcribe(const std::filesystem::path& audioURL,
                                                    const std::optional<std::string>& language,
                                                    const std::optional<TranscriptionContext>& /*context*/,
                                                    const Progress& progress, std::stop_token stop) {
    return transcribe(audioURL, language, progress, std::move(stop));
}

TranscriptionResult ParakeetTranscriber::transcribe(const std::filesystem::path& audioURL,
                                                    const std::optional<std::string>& language,
                                                    const Progress& progress, std::stop_token stop) {
    if (platform::avaudio::AVAudioFile(audioURL).length() < 1) return emptyResult(language, progress);
    report(progress, 0.05);
    platform::concurrency::throwIfStopped(stop);
    const Progress loading = [&progress](double fraction) { report(progress, loadProgress(fraction)); };
    const std::shared_ptr<tidewater::AsrManager> manager = loadedManager(loading, stop);
    platform::concurrency::throwIfStopped(stop);
    report(progress, 0.6);

    tidewater::TdtDecoderState decoderState(kDecoderLayers);
    tidewater::ASRResult recognised;
    try {
        recognised = manager->transcribe(audioURL, decoderState, tidewaterLanguage(language), stop);
    } catch (const tidewater::ASRError& error) {
        if (error.kind() != tidewater::ASRError::Kind::invalidAudioData) throw;
        return emptyResult(language, progress);
    }
    setLastConfidence(static_cast<double>(recognised.confidence));
    report(progress, 0.98);

    std::string text = platform::unicode::trimmingWhitespaceAndNewlines(recognised.text);
    std::vector<TranscriptionSegment> found =
        segments(text, recognised.tokenTimings.value_or(std::vector<tidewater::TokenTiming>{}), recognised.duration);
    report(progress, 1.0);
    return result(std::move(text), std::move(found), language);
}

std::vector<TranscriptionSegment> ParakeetTranscriber::segments(const std::string& trimmedText,
                                                                const std::vector<tidewater::TokenTiming>& tokenTimings,
                                                                double duration) {
    if (trimmedText.empty()) return {};
    if (auto grouped = ParakeetCueGrouping::segments(ParakeetWordAssembly::words(tokenTimings))) return *grouped;
    return {TranscriptionSegment{0, duration, trimmedText, {}, {}, {}}};
}

TranscriptionResult ParakeetTranscriber::emptyResult(const std::optional<std::string>& language,
                                                     const Progress& progress) {
    report(progress, 1.0);
    setLastConfidence(std::nullopt);
    return result("", {}, language);
}

TranscriptionResult ParakeetTranscriber::result(std::string text, std::vector<TranscriptionSegment> segments,
                                                const std::optional<std::string>& language) const {
    return TranscriptionResult{std::move(text), std::move(segments), language,
                               TranscriptOrigin::asr("parakeet", modelTag_, false)};
}

void ParakeetTranscriber::releaseModel() {
    if (!asr_.release()) return;
    Log::info(kComponent, "ParakeetTranscriber: model released (freeing memory before a fallback engine loads)");
}

std::shared_ptr<tidewater::AsrManager> ParakeetTranscriber::loadedManager(const Progress& progress,
                                                                         std::stop_token stop) {
    return asr_.get([this](const Progress& report, std::stop_token bound) { return loadManager(report, bound); },
                    progress, std::move(stop));
}

// Runs on the load's thread under the model-load time-out.
std::shared_ptr<tidewater::AsrManager> ParakeetTranscriber::loadManager(const Progress& report,
                                                                        std::stop_token stop) const {
    const auto started = Clock::now();
    report(0.0);
    auto manager = loader_(report, std::move(stop));
    if (!manager) throw ParakeetTranscriberError::modelLoad("load finished without a manager");
    logChecksumGateIfPinned();
    report(1.0);
    Log::info(kComponent, "ParakeetTranscriber: model loaded",
              {{"version", "v3"},
               {"revision", "none (M-3 upstream-blocked)"},
               {"seconds", fmt::format("{:.1f}", secondsSince(started))}});
    return manager;
}

void ParakeetTranscriber::logLoadTimedOut(double elapsedSeconds) const {
    Log::error(kComponent, "ParakeetTranscriber: model load TIMED OUT — requeue (transient)",
               {{"version", "v3"},
                {"elapsedSec", fmt::format("{:.0f}", elapsedSeconds)},
                {"timeoutSec", fmt::format("{:.0f}", loadTimeoutSeconds_)}});
}

void ParakeetTranscriber::prewarmModel(const std::function<void(double)>& progress) {
    const auto started = Clock::now();
    Log::info(kComponent, "ParakeetTranscriber: pre-downloading model (Setup)");
    const auto folder = tidewater::AsrModels::download(std::nullopt, false, kVersion, kPrecision, forwarding(progress));
    (void)tidewater::AsrModels::load(folder, std::nullopt, kVersion, kPrecision, std::nullopt, forwarding(progress));
    logChecksumGateIfPinned();
    Log::info(kComponent, "ParakeetTranscriber: model pre-download complete",
              {{"version", "v3"}, {"seconds", fmt::format("{:.1f}", secondsSince(started))}});
}

ParakeetTranscriber::ManagerLoader ParakeetTranscriber::standardLoader() {
    return [](const std::function<void(double)>& progress, std::stop_token stop) {
        const auto folder =
            tidewater::AsrModels::download(std::nullopt, false, kVersion, kPrecision, forwarding(progress));
        platform::concurrency::throwIfStopped(stop);
        const auto models =
            tidewater::AsrModels::load(folder, std::nullopt, kVersion, kPrecision, std::nullopt, forwarding(progress));
        platform::concurrency::throwIfStopped(stop);
        auto manager = std::make_shared<tidewater::AsrManager>(tidewater::ASRConfig::defaultConfig(), std::nullopt);
        manager->loadModels(models);
        return manager;
    };
}

std::optional<tidewater::Language> ParakeetTranscriber::tidewaterLanguage(const std::optional<std::string>& code) {
    const std::optional<std::string> base = ParakeetLanguages::normalize(code);
    if (!base) return std::nullopt;
    return tidewater::Languages::fromRawValue(*base);
}

void ParakeetTranscriber::logChecksumGateIfPinned() {
    const std::optional<std::string>& digest = ModelPins::parakeet().sha256;
    if (!digest) return;
    Log::warn(kComponent,
              "ParakeetTranscriber: checksum pinned but not verifiable (TidewaterAudio exposes no on-disk model path)",
              {{"sha256Prefix", digest->substr(0, 8)}});
}

}  // namespace quillary::parakeet
