#include "QuillaryCore/Transcription/SusurrantTranscriber.hpp"

#include <chrono>
#include <cmath>
#include <mutex>

#include <fmt/format.h>

#include "Platform/AVAudio/AVAudioFile.hpp"
#include "Platform/Unicode/Characters.hpp"
#include "Platform/Unicode/Whitespace.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"
#include "Susurrant/Utilities/Constants.hpp"

namespace quillary {

namespace {

using platform::unicode::trimmingWhitespaceAndNewlines;

constexpr const char* kComponent = "Susurrant";
constexpr double kWindowSeconds = 30.0;
constexpr double kMaxReportedFraction = 0.98;

// Remembers the last window logged, so a window gets one progress line
// however often the package reports within it.
class WindowLogThrottle {
public:
    bool isNewWindow(std::int64_t windowId) {
        std::lock_guard guard(lock_);
        if (windowId == lastWindow_) return false;
        lastWindow_ = windowId;
        return true;
    }

private:
    std::mutex lock_;
    std::int64_t lastWindow_ = -1;
};

// Seconds of audio the file holds; 0 when that cannot be read.
double probeDuration(const std::filesystem::path& audioURL) {
    try {
        platform::avaudio::AVAudioFile file(audioURL);
        const double seconds = static_cast<double>(file.length()) / file.processingFormat().sampleRate();
        return std::isfinite(seconds) && seconds > 0 ? seconds : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string characterCount(std::string_view text) { return std::to_string(platform::unicode::graphemeCount(text)); }

TranscriptionResult mappedResult(const susurrant::TranscriptionResultList& results, const std::string& model) {
    TranscriptionResult mapped;
    std::string joined;
    for (const auto& result : results) {
        if (!mapped.language && !result->language().empty()) mapped.language = result->language();
        for (const auto& segment : result->segments()) {
            std::string text = trimmingWhitespaceAndNewlines(segment.text);
            if (text.empty()) continue;
            if (!joined.empty()) joined += ' ';
            joined += text;
            mapped.segments.push_back(TranscriptionSegment{segment.start, segment.end, std::move(text),
                                                           segment.noSpeechProb, segment.avgLogprob, std::nullopt});
        }
    }
    mapped.text = trimmingWhitespaceAndNewlines(joined);
    mapped.origin = TranscriptOrigin::whisper(model, false);
    return mapped;
}

}  // namespace

std::string SusurrantTranscriber::susurrantModelID(std::string_view settingsValue) {
    std::string id = trimmingWhitespaceAndNewlines(settingsValue);
    if (id.empty()) id = "large-v3-turbo";
    constexpr std::string_view prefix = "openai_whisper-";
    constexpr std::string_view turbo = "-turbo";
    if (id.starts_with(prefix)) id.erase(0, prefix.size());
    if (id.ends_with(turbo)) id.replace(id.size() - turbo.size(), turbo.size(), "_turbo");
    return id;
}

SusurrantTranscriber::SusurrantTranscriber(std::string model, EngineFactory makeEngine, double loadTimeoutSeconds)
    : modelName_(std::move(model)),
      makeEngine_(makeEngine ? std::move(makeEngine)
                             : EngineFactory([](const susurrant::SusurrantConfig& config, std::stop_token stop) {
                                   auto engine = std::make_shared<susurrant::Susurrant>(config);
                                   engine->startUp(config, std::move(stop));
                                   return engine;
                               })),
      loadTimeoutSeconds_(loadTimeoutSeconds),
      engine_(loadTimeoutSeconds, SharedLoad<susurrant::Susurrant>::StarterStop::stopsTheLoad,
              [this](double elapsedSeconds) { logLoadTimedOut(elapsedSeconds); }) {}

TranscriptionResult SusurrantTranscriber::transcribe(const std::filesystem::path& audioURL,
                                                     const std::optional<std::string>& language,
                                                     std::stop_token stop) {
    return transcribe(audioURL, language, std::nullopt, Progress(), std::move(stop));
}

TranscriptionResult SusurrantTranscriber::transcribe(const std::filesystem::path& audioURL,
                                                     const std::optional<std::string>& language,
                                                     const Progress& progress, std::stop_token stop) {
    return transcribe(audioURL, language, std::nullopt, progress, std::move(stop));
}

TranscriptionResult SusurrantTranscriber::transcribe(const std::filesystem::path& audioURL,
                                                     const std::optional<std::string>& language,
                                                     const std::optional<TranscriptionContext>& context,
                                                     const Progress& progress, std::stop_token stop) {
    std::shared_ptr<susurrant::Susurrant> engine = loadedEngine(stop);
    const susurrant::DecodingOptions options = decodingOptions(language, biasingTokens(*engine, context));
    const double duration = probeDuration(audioURL);
    const std::string audio = audioURL.filename().string();
    Log::info(kComponent, "Susurrant: transcription starting",
              {{"audio", audio},
               {"durationSec", duration > 0 ? fmt::format("{:.0f}", duration) : "unknown"},
               {"model", modelName_}});

    const auto start = std::chrono::steady_clock::now();
    auto throttle = std::make_shared<WindowLogThrottle>();
    susurrant::TranscriptionCallback callback =
        [&progress, &stop, throttle, duration](const susurrant::TranscriptionProgress& report) -> std::optional<bool> {
        const double fraction = progressFraction(report.windowId, duration);
        if (progress) progress(fraction);
        if (throttle->isNewWindow(report.windowId)) {
            Log::debug(kComponent, "Susurrant: transcribing",
                       {{"window", std::to_string(report.windowId)},
                        {"percent", fmt::format("{:.0f}", fraction * 100)},
                        {"audioSec", fmt::format("{:.0f}", static_cast<double>(report.windowId) * kWindowSeconds)}});
        }
        return !stop.stop_requested();
    };
    const susurrant::TranscriptionResultList results = engine->transcribe(audioURL.string(), options, callback, stop);

    TranscriptionResult result = mappedResult(results, modelName_);
    Log::info(kComponent, "Susurrant: transcription complete",
              {{"audio", audio},
               {"segments", std::to_string(result.segments.size())},
               {"chars", characterCount(result.text)},
               {"language", result.language.value_or("?")},
               {"elapsedSec", fmt::format("{:.1f}", secondsSince(start))}});
    return result;
}

std::optional<std::vector<int>> SusurrantTranscriber::biasingTokens(
    const susurrant::Susurrant& engine, const std::optional<TranscriptionContext>& context) const {
    std::shared_ptr<const susurrant::WhisperTokenizer> tokenizer = engine.tokenizer();
    if (!tokenizer) return std::nullopt;
    const WhisperTokenizerAdapter adapter(std::move(tokenizer));
    std::optional<std::vector<int>> tokens = promptTokens(context, &adapter);
    if (tokens) {
        Log::info(kComponent, "Susurrant: biasing decode with episode prompt",
                  {{"promptChars", characterCount(promptString(context).value_or(""))},
                   {"promptTokens", std::to_string(tokens->size())}});
    }
    return tokens;
}

std::optional<std::string> SusurrantTranscriber::promptString(const std::optional<TranscriptionContext>& context) {
    if (!context) return std::nullopt;
    std::string glossary;
    for (const std::string& term : context->glossary) {
        std::string trimmed = trimmingWhitespaceAndNewlines(term);
        if (trimmed.empty()) continue;
        if (!glossary.empty()) glossary += ", ";
        glossary += trimmed;
    }
    std::string prompt;
    for (const std::string& part : {context->prompt.value_or(""), glossary}) {
        std::string trimmed = trimmingWhitespaceAndNewlines(part);
        if (trimmed.empty()) continue;
        if (!prompt.empty()) prompt += ' ';
        prompt += trimmed;
    }
    if (prompt.empty()) return std::nullopt;
    return prompt;
}

std::optional<std::vector<int>> SusurrantTranscriber::promptTokens(const std::optional<TranscriptionContext>& context,
                                                                   const WhisperPromptTokenizing* tokenizer) {
    const std::optional<std::string> prompt = promptString(context);
    if (!prompt || !tokenizer) return std::nullopt;
    std::vector<int> tokens = tokenizer->encode(*prompt);
    if (tokens.empty()) return std::nullopt;
    return tokens;
}

double SusurrantTranscriber::progressFraction(std::int64_t windowId, double durationSeconds) {
    const double window = static_cast<double>(windowId);
    const double fraction =
        durationSeconds > 0 ? window * kWindowSeconds / durationSeconds : 1.0 - std::exp(-window / 15.0);
    if (!(fraction > 0)) return 0;
    return fraction > kMaxReportedFraction ? kMaxReportedFraction : fraction;
}

susurrant::DecodingOptions SusurrantTranscriber::decodingOptions(const std::optional<std::string>& language,
                                                                 const std::optional<std::vector<int>>& promptTokens) {
    susurrant::DecodingOptions options;
    options.verbose = false;
    options.task = susurrant::DecodingTask::transcribe;
    options.language = language;
    options.temperature = 0.0f;
    options.temperatureIncrementOnFallback = 0.2f;
    options.temperatureFallbackCount = 5;
    options.sampleLength = susurrant::Constants::maxTokenContext;
    options.topK = 5;
    options.usePrefillPrompt = true;
    options.detectLanguage = !language.has_value();
    options.skipSpecialTokens = true;
    options.withoutTimestamps = false;
    options.wordTimestamps = false;
    options.windowClipTime = 1.0f;
    if (promptTokens) options.promptTokens = std::vector<std::int64_t>(promptTokens->begin(), promptTokens->end());
    options.suppressBlank = false;
    options.compressionRatioThreshold = 2.4f;
    options.logProbThreshold = -1.0f;
    options.firstTokenLogProbThreshold = -1.5f;
    options.noSpeechThreshold = 0.6f;
    return options;
}

}  // namespace quillary
