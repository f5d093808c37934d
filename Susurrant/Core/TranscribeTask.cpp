#include "Susurrant/Core/TranscribeTask.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include "HollowfenCore/Logging/Logging.hpp"
#include "Platform/Concurrency/Cancellation.hpp"
#include "Platform/CoreML/Float16.hpp"
#include "Platform/Unicode/Whitespace.hpp"
#include "Susurrant/Core/Audio/AudioProcessor.hpp"
#include "Susurrant/Core/Text/GreedyTokenSampler.hpp"
#include "Susurrant/Utilities/Constants.hpp"
#include "Susurrant/Utilities/NumberText.hpp"
#include "Susurrant/Utilities/Signposter.hpp"
#include "Susurrant/Utilities/WhisperError.hpp"

namespace susurrant {

using hollowfen::Logging;
using platform::coreml::MLMultiArray;
using platform::coreml::roundToHalf;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double absoluteTime() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

bool debugEnabled() { return Logging::shared().isLoggingEnabled(Logging::LogLevel::debug); }

// The shortest decimal that reads back as the same half-precision value.
std::string halfText(float value) {
    for (int digits = 1; digits < 10; ++digits) {
        std::string text = fmt::format("{:.{}g}", value, digits);
        if (roundToHalf(std::stof(text)) != value) continue;
        if (text.find_first_of(".e") == std::string::npos) text += ".0";
        return text;
    }
    return fmt::format("{}", value);
}

std::string joinedPunctuation(const std::vector<std::string>& marks) {
    std::string joined;
    for (const auto& mark : marks) joined += mark;
    return joined;
}

// Ends a profiled interval on every way out of the scope that began it.
class SignpostScope {
public:
    explicit SignpostScope(const char* name)
        : name_(name), interval_(Signposter::beginSignpost(name, Signposter::transcribeTask())) {}
    ~SignpostScope() { Signposter::endSignpost(name_, interval_, Signposter::transcribeTask()); }
    SignpostScope(const SignpostScope&) = delete;
    SignpostScope& operator=(const SignpostScope&) = delete;

private:
    const char* name_;
    SignpostIntervalState interval_;
};

void checkOptions(const DecodingOptions& options) {
    const float padding = options.windowClipTime * static_cast<float>(TranscribeTask::sampleRate);
    if (!std::isfinite(padding) || padding < 0 || padding > 1e12f) {
        throw WhisperError::transcriptionFailed("windowClipTime must be a finite number of seconds, 0 or more.");
    }
    if (options.maxWindowSeek && *options.maxWindowSeek <= 0) {
        throw WhisperError::transcriptionFailed("maxWindowSeek must be a positive number of samples.");
    }
    if (options.temperatureFallbackCount < 0) {
        throw WhisperError::transcriptionFailed("temperatureFallbackCount must be 0 or more.");
    }
}

}  // namespace

struct TranscribeTask::RunState {
    DecodingOptions options;
    DecodingInputs inputs;
    std::optional<std::string> detectedLanguage;
    std::vector<TranscriptionSegment> segments;
    std::vector<std::int64_t> tokens;
    const std::vector<float>& samples;
    TranscriptionCallback callback;
    std::stop_token stop;
};

TranscribeTask::TranscribeTask(TranscriptionTimings currentTimings, std::shared_ptr<Progress> progress,
                               std::shared_ptr<AudioProcessing> audioProcessor,
                               std::shared_ptr<AudioEncoding> audioEncoder,
                               std::shared_ptr<FeatureExtracting> featureExtractor,
                               std::shared_ptr<SegmentSeeking> segmentSeeker, std::shared_ptr<TextDecoding> textDecoder,
                               std::shared_ptr<const WhisperTokenizer> tokenizer)
    : timings(currentTimings),
      progress(progress ? std::move(progress) : std::make_shared<Progress>()),
      tokenizer(std::move(tokenizer)),
      audioEncoder_(std::move(audioEncoder)),
      featureExtractor_(std::move(featureExtractor)),
      segmentSeeker_(std::move(segmentSeeker)),
      textDecoder_(std::move(textDecoder)),
      audioProcessor_(audioProcessor ? std::move(audioProcessor) : std::make_shared<AudioProcessor>()) {}

void TranscribeTask::windowPreprocess(const MLMultiArray&, int, int) {}

std::vector<TranscriptionSegment> TranscribeTask::windowPostProcess(int, int,
                                                                    std::vector<TranscriptionSegment> originalSegments) {
    return originalSegments;
}

std::vector<float> TranscribeTask::fallbackTemperatures(const DecodingOptions& options) {
    const float base = roundToHalf(options.temperature);
    const float increment = roundToHalf(options.temperatureIncrementOnFallback);
    std::vector<float> temperatures;
    for (std::int64_t i = 0; i <= options.temperatureFallbackCount; ++i) {
        temperatures.push_back(roundToHalf(base + roundToHalf(roundToHalf(static_cast<float>(i)) * increment)));
    }
    return temperatures;
}

std::shared_ptr<TranscriptionResult> TranscribeTask::run(const std::vector<float>& audioArray,
                                                         const std::optional<DecodingOptions>& decodeOptions,
                                                         const TranscriptionCallback& callback, std::stop_token stop) {
    if (!tokenizer) throw WhisperError::tokenizerUnavailable("Tokenizer is unavailable");
    SignpostScope interval("TranscribeAudio");
    timings.pipelineStart = std::min(timings.pipelineStart, absoluteTime());
    if (debugEnabled()) {
        Logging::debug(fmt::format("Starting pipeline at: {:%Y-%m-%d %H:%M:%S} +0000", fmt::gmtime(std::time(nullptr))));
    }
    DecodingOptions options = decodeOptions.value_or(DecodingOptions());
    options.verbose = Logging::shared().isLoggingEnabled();
    checkOptions(options);
    const double firstClip = options.clipTimestamps.empty() ? 0.0 : options.clipTimestamps.front();
    timings.inputAudioSeconds = static_cast<double>(audioArray.size()) / sampleRate - firstClip;

    const auto initStart = Clock::now();
    DecodingInputs inputs = textDecoder_->prepareDecoderInputs({tokenizer->specialTokens().startOfTranscriptToken});
    timings.decodingInit = secondsSince(initStart);
    if (debugEnabled()) Logging::debug("Decoder init time: " + doubleText(timings.decodingInit));
    if (options.usePrefillPrompt) textDecoder_->prefillDecoderInputs(inputs, options);
    if (debugEnabled()) logPrompt("Prefill prompt: ", inputs.initialPrompt);

    RunState state{options, std::move(inputs), std::nullopt, {}, {}, audioArray, callback, stop};
    const auto count = static_cast<std::int64_t>(audioArray.size());
    std::vector<Clip> clips;
    std::int64_t total = 0;
    for (const auto& [start, end] : options.prepareSeekClips(count)) {
        // Clips are kept inside the audio, so every window has samples.
        const Clip clip{std::clamp<std::int64_t>(start, 0, count), std::clamp<std::int64_t>(end, 0, count)};
        if (clip.end <= clip.start) continue;
        clips.push_back(clip);
        total += clip.end - clip.start;
    }
    if (debugEnabled()) {
        std::string listed;
        for (const auto& [start, end] : options.prepareSeekClips(count)) {
            listed += fmt::format("{}(start: {}, end: {})", listed.empty() ? "" : ", ", start, end);
        }
        Logging::debug("Decoding seek clips: [" + listed + "]");
    }
    progress->setTotalUnitCount(total);
    const auto loopStart = Clock::now();
    for (const Clip& clip : clips) decodeClip(state, clip);

    progress->setCompletedUnitCount(progress->totalUnitCount());
    timings.decodingLoop = secondsSince(loopStart);
    timings.fullPipeline = absoluteTime() - timings.pipelineStart;
    return finalizeTranscriptionResult(state.tokens, std::move(state.segments), state.detectedLanguage, timings);
}

void TranscribeTask::decodeClip(RunState& run, const Clip& clip) {
    const std::int64_t base = progress->completedUnitCount();
    const auto padding = static_cast<std::int64_t>(run.options.windowClipTime * static_cast<float>(sampleRate));
    const std::int64_t windowLength = featureExtractor_->windowSamples().value_or(Constants::defaultWindowSamples);
    std::int64_t seek = clip.start;
    // The stretch of at most the padding at the end is decoded once, as the
    // clip's last window, so the end of a recording is never dropped.
    while (seek < clip.end) {
        const bool lastStretch = seek >= clip.end - padding;
        if (decodeWindow(run, clip, seek, windowLength)) {
            progress->setCompletedUnitCount(base + std::min(seek, clip.end) - clip.start);
        }
        if (lastStretch) break;
    }
}

bool TranscribeTask::decodeWindow(RunState& run, const Clip& clip, std::int64_t& seek, std::int64_t windowLength) {
    const auto count = static_cast<std::int64_t>(run.samples.size());
    const std::int64_t segmentSize = std::min({clip.end - seek, count - seek, windowLength});
    const float from = static_cast<float>(seek) / sampleRate;
    const float to = static_cast<float>(seek + segmentSize) / sampleRate;
    if (debugEnabled()) {
        Logging::debug(fmt::format("Decoding Seek: {} ({}s)", seek, twoDecimals(from)));
        Logging::debug(fmt::format("Decoding Window Size: {} ({}s)", segmentSize, twoDecimals(to - from)));
    }

    const auto windowStart = Clock::now();
    const std::vector<float> clipSamples(run.samples.begin() + seek, run.samples.begin() + seek + segmentSize);
    auto window = audioProcessor_->padOrTrim(clipSamples, 0, windowLength);
    if (!window) throw WhisperError::transcriptionFailed("Audio samples are nil");
    windowPreprocess(*window, static_cast<int>(seek), static_cast<int>(segmentSize));
    timings.audioProcessing += secondsSince(windowStart);
    timings.totalAudioProcessingRuns += 1;
    platform::concurrency::throwIfStopped(run.stop);

    const auto melStart = Clock::now();
    auto mel = featureExtractor_->logMelSpectrogram(*window, run.stop);
    if (!mel) throw WhisperError::transcriptionFailed("Mel output is nil");
    timings.logmels += secondsSince(melStart);
    timings.totalLogmelRuns += 1;
    platform::concurrency::throwIfStopped(run.stop);

    const auto encoderStart = Clock::now();
    auto encoded = audioEncoder_->encodeFeatures(*mel, run.stop);
    if (!encoded) throw WhisperError::transcriptionFailed("Encoder output is nil");
    timings.encoding += secondsSince(encoderStart);
    timings.totalEncodingRuns += 1;
    Logging::info("Decoding " + twoDecimals(from) + "s - " + twoDecimals(to) + "s");

    // The number of windows that gave segments so far in the task's life.
    const auto windowId = static_cast<std::int64_t>(timings.totalDecodingWindows);
    TranscriptionCallback wrapper = [callback = run.callback, windowId](const TranscriptionProgress& report)
        -> std::optional<bool> {
        if (!callback) return std::nullopt;
        TranscriptionProgress numbered = report;
        numbered.windowId = windowId;
        return callback(numbered);
    };
    platform::concurrency::throwIfStopped(run.stop);
    const DecodingResult result = decodeWithFallback(run, *encoded, wrapper);

    const auto windowingStart = Clock::now();
    const SpecialTokens& special = tokenizer->specialTokens();
    auto [nextSeek, found] = segmentSeeker_->findSeekPointAndSegments(
        result, run.options, static_cast<int>(run.segments.size()), static_cast<int>(seek),
        static_cast<int>(segmentSize), sampleRate, special.timeTokenBegin, *tokenizer);
    std::int64_t newSeek = std::max<std::int64_t>(seek, nextSeek);
    std::optional<std::vector<TranscriptionSegment>> segments = std::move(found);
    if (run.options.wordTimestamps && result.cache && result.cache->alignmentWeights) {
        segments = addWordTimes(run, result, segments.value_or(std::vector<TranscriptionSegment>{}), seek, segmentSize,
                                newSeek);
    }
    if (run.options.maxWindowSeek) newSeek = std::min(newSeek, seek + *run.options.maxWindowSeek);
    // A window that leaves the seek point in place would be decoded again
    // and again: it moves on by its own length instead.
    if (newSeek <= seek) newSeek = seek + std::min(segmentSize, run.options.maxWindowSeek.value_or(segmentSize));
    // Every window starts at position 0, also after a window without segments.
    run.inputs.reset(static_cast<int>(run.options.sampleLength));
    if (!segments || segments->empty()) {
        seek = newSeek;
        return false;
    }

    std::vector<TranscriptionSegment> kept =
        windowPostProcess(static_cast<int>(seek), static_cast<int>(segmentSize), std::move(*segments));
    if (run.options.verbose && debugEnabled()) {
        Logging::debug("Segments for window:");
        for (const auto& segment : kept) {
            Logging::debug(fmt::format("[{:.2f} --> {:.2f}] {}", segment.start, segment.end, segment.text));
        }
    }
    if (segmentDiscoveryCallback) segmentDiscoveryCallback(kept);
    for (auto& segment : kept) {
        run.tokens.insert(run.tokens.end(), segment.tokens.begin(), segment.tokens.end());
        run.segments.push_back(std::move(segment));
    }
    timings.decodingWindowing += secondsSince(windowingStart);
    timings.totalDecodingWindows += 1;
    seek = newSeek;
    return true;
}

std::optional<std::vector<TranscriptionSegment>> TranscribeTask::addWordTimes(RunState& run, const DecodingResult& result,
                                                                              std::vector<TranscriptionSegment> segments,
                                                                              std::int64_t seek, std::int64_t segmentSize,
                                                                              std::int64_t& newSeek) {
    const auto start = Clock::now();
    auto timed = segmentSeeker_->addWordTimestamps(
        segments, *result.cache->alignmentWeights, *tokenizer, static_cast<int>(seek), static_cast<int>(segmentSize),
        joinedPunctuation(Constants::defaultPrependPunctuations()),
        joinedPunctuation(Constants::defaultAppendPunctuations()),
        static_cast<float>(static_cast<double>(seek) / sampleRate), run.options, timings);
    timings.decodingWordTimestamps += secondsSince(start);
    timings.totalTimestampAlignmentRuns += 1;
    if (!timed) return std::nullopt;
    std::vector<TranscriptionSegment> kept;
    for (auto& segment : *timed) {
        if (segment.start < segment.end) kept.push_back(std::move(segment));
    }
    if (!kept.empty()) {
        newSeek = std::max(newSeek, static_cast<std::int64_t>(kept.back().end * static_cast<float>(sampleRate)));
    }
    if (run.options.verbose && debugEnabled()) {
        Logging::debug("Word timestamps:");
        for (const auto& segment : kept) {
            for (const auto& word : segment.words.value_or(std::vector<WordTiming>{})) {
                Logging::debug(fmt::format("[{:.3g} -> {:.3g}] prob: {}, word: {}", word.start, word.end,
                                           word.probability, word.word));
            }
        }
    }
    return kept;
}

DecodingResult TranscribeTask::decodeWithFallback(RunState& run, const MLMultiArray& encoderSegment,
                                                  const TranscriptionCallback& callback) {
    SignpostScope interval("Decode");
    const std::vector<float> temperatures = fallbackTemperatures(run.options);
    if (debugEnabled()) {
        std::string listed;
        for (float t : temperatures) listed += (listed.empty() ? "" : ", ") + halfText(t);
        Logging::debug("Decoding with temperatures [" + listed + "]");
    }
    DecodingResult result;
    for (std::size_t i = 0; i < temperatures.size(); ++i) {
        const float temperature = temperatures[i];
        Logging::info("Decoding Temperature: " + halfText(temperature));
        const auto attemptStart = Clock::now();
        GreedyTokenSampler sampler(temperature, tokenizer->specialTokens().endToken, run.options);
        DecodingOptions attempt = run.options;
        if (textDecoder_->isModelMultilingual && !run.options.language && run.options.detectLanguage) {
            std::optional<DecodingResult> language;
            try {
                language = textDecoder_->detectLanguage(encoderSegment, run.inputs, sampler, run.stop);
            } catch (const platform::concurrency::CancelledError&) {
                throw;
            } catch (const std::exception& error) {
                Logging::debug(std::string("Language detection failed: ") + error.what());
            }
            attempt.language = language ? std::optional<std::string>(language->language) : std::nullopt;
            run.detectedLanguage = attempt.language;
            if (run.options.usePrefillPrompt) textDecoder_->prefillDecoderInputs(run.inputs, attempt);
            if (debugEnabled()) logPrompt("Prefill prompt updated to: ", run.inputs.initialPrompt);
            if (language && language->timings) {
                timings.decodingPredictions += language->timings->decodingPredictions;
                timings.decodingSampling += language->timings->decodingSampling;
            }
        }
        result = textDecoder_->decodeText(encoderSegment, run.inputs, sampler, attempt, callback, run.stop);
        if (!run.detectedLanguage) run.detectedLanguage = result.language;
        if (result.timings) mergeTimings(*result.timings);
        if (!result.fallback || !result.fallback->needsFallback) break;
        timings.decodingFallback += secondsSince(attemptStart);
        const bool another = i + 1 < temperatures.size();
        // The run's count of retries: each attempt that leads to another one.
        if (another) timings.totalDecodingFallbacks += 1;
        run.inputs.reset(static_cast<int>(run.options.sampleLength));
        Logging::info("Fallback #" + std::to_string(i + 1) + " (" + result.fallback->fallbackReason + ")");
    }
    return result;
}

void TranscribeTask::mergeTimings(const TranscriptionTimings& window) {
    timings.firstTokenTime = std::min(timings.firstTokenTime, window.firstTokenTime);
    timings.decodingNonPrediction += window.decodingNonPrediction;
    timings.decodingPredictions += window.decodingPredictions;
    timings.decodingFiltering += window.decodingFiltering;
    timings.decodingSampling += window.decodingSampling;
    timings.decodingKvCaching += window.decodingKvCaching;
    timings.totalDecodingLoops += window.totalDecodingLoops;
    timings.totalKVUpdateRuns += window.totalKVUpdateRuns;
}

void TranscribeTask::logPrompt(const std::string& label, const std::vector<int>& prompt) const {
    std::string listed;
    for (int token : prompt) {
        listed += fmt::format("{}\"{}\"", listed.empty() ? "" : ", ", tokenizer->convertIdToToken(token).value_or(""));
    }
    Logging::debug(label + "[" + listed + "]");
}

std::shared_ptr<TranscriptionResult> TranscribeTask::finalizeTranscriptionResult(
    const std::vector<std::int64_t>& tokens, std::vector<TranscriptionSegment> segments,
    const std::optional<std::string>& language, const TranscriptionTimings& timings) const {
    std::vector<int> textTokens;
    for (auto token : tokens) {
        if (token < tokenizer->specialTokens().specialTokenBegin) textTokens.push_back(static_cast<int>(token));
    }
    const std::string text = platform::unicode::trimmingWhitespace(tokenizer->decode(textTokens));
    return std::make_shared<TranscriptionResult>(text, std::move(segments),
                                                 language.value_or(Constants::defaultLanguageCode), timings,
                                                 std::nullopt);
}

}  // namespace susurrant
