// The token loop and language detection of TextDecoder.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "HollowfenCore/Logging/Logging.hpp"
#include "Susurrant/Core/Text/GreedyTokenSampler.hpp"
#include "Susurrant/Core/Text/SuppressBlankFilter.hpp"
#include "Susurrant/Core/Text/SuppressTokensFilter.hpp"
#include "Susurrant/Core/Text/TimestampRulesFilter.hpp"
#include "Susurrant/Core/TextDecoder.hpp"
#include "Susurrant/Utilities/Constants.hpp"
#include "Susurrant/Utilities/StringExtensions.hpp"
#include "Susurrant/Utilities/TextUtilities.hpp"
#include "Susurrant/Utilities/WhisperError.hpp"

namespace susurrant {

using hollowfen::Logging;
using platform::coreml::MLMultiArray;

namespace {

constexpr int tokenLimit = 223;

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double absoluteTime() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::string newWindowIdentifier() {
    static std::atomic<std::uint64_t> counter{0};
    return fmt::format("window-{}", counter.fetch_add(1));
}

std::vector<std::int64_t> widened(const std::vector<int>& tokens) { return {tokens.begin(), tokens.end()}; }

// The probability of `token` in the softmax over the unfiltered logits.
float probabilityOf(const MLMultiArray& logits, int token) {
    const std::int64_t count = logits.count();
    if (token < 0 || token >= count) return 0.0f;
    double largest = -std::numeric_limits<double>::infinity();
    for (std::int64_t i = 0; i < count; ++i) largest = std::max(largest, logits.value(i));
    double total = 0.0;
    for (std::int64_t i = 0; i < count; ++i) total += std::exp(logits.value(i) - largest);
    return static_cast<float>(std::exp(logits.value(token) - largest) / total);
}

}  // namespace

std::vector<std::shared_ptr<const LogitsFiltering>> TextDecoder::createLogitsFilters(const DecodingOptions& options,
                                                                                     int initialPromptIndex) const {
    const SpecialTokens& special = tokenizer->specialTokens();
    std::vector<std::shared_ptr<const LogitsFiltering>> filters = logitsFilters;
    if (options.suppressBlank) filters.push_back(std::make_shared<SuppressBlankFilter>(special, initialPromptIndex));
    if (!options.suppressTokens.empty()) {
        std::vector<int> text;
        for (std::int64_t token : options.suppressTokens) {
            if (token < special.specialTokenBegin) text.push_back(static_cast<int>(token));
        }
        filters.push_back(std::make_shared<SuppressTokensFilter>(text));
    }
    if (!options.withoutTimestamps) {
        std::optional<int> maxInitialIndex;
        if (options.maxInitialTimestamp) {
            const float quotient = *options.maxInitialTimestamp / 0.02f;
            if (!std::isfinite(quotient) || quotient < 0 || quotient > 1e6f) {
                throw WhisperError::decodingFailed("maxInitialTimestamp must be a time between 0 and 20000 seconds.");
            }
            maxInitialIndex = static_cast<int>(quotient);
        }
        filters.push_back(std::make_shared<TimestampRulesFilter>(special, initialPromptIndex, maxInitialIndex,
                                                                 isModelMultilingual));
    }
    return filters;
}

DecodingResult TextDecoder::decodeText(const MLMultiArray& encoderOutput, DecodingInputs& inputs, TokenSampling& sampler,
                                       const DecodingOptions& options, const TranscriptionCallback& callback,
                                       std::stop_token stop) {
    if (!tokenizer) throw WhisperError::tokenizerUnavailable("Tokenizer is unavailable");
    if (inputs.initialPrompt.empty()) {
        throw WhisperError::prepareDecoderInputsFailed("The decoder inputs hold no prompt; prefill them first.");
    }
    const SpecialTokens& special = tokenizer->specialTokens();
    const int startPosition = static_cast<int>(inputs.cacheLength.value(0));
    const std::vector<int> prompt = inputs.initialPrompt;
    const int promptLength = static_cast<int>(prompt.size());
    const int loopBound = static_cast<int>(std::min<std::int64_t>(
        {options.sampleLength, tokenLimit, inputs.maxSequenceLength() - 1}));
    std::vector<int> tokens = prompt;
    std::vector<float> logProbs(prompt.size(), 0.0f);
    int nextToken = prompt.back();
    const auto filters = createLogitsFilters(options, promptLength);
    TranscriptionTimings timings{};
    bool alignmentSeen = false;
    bool firstTokenTooUnlikely = false;
    float noSpeechProb = 0.0f;

    // Debug lines decode tokens; they are built only when someone reads them.
    const bool debugging = Logging::shared().isLoggingEnabled(Logging::LogLevel::debug);
    if (debugging) {
        Logging::debug("Running main loop for a maximum of " + std::to_string(loopBound) +
                       " iterations, starting at index " + std::to_string(startPosition));
    }
    const std::string window = newWindowIdentifier();
    earlyStopActor.set(false, window);

    for (int t = startPosition; t < loopBound; ++t) {
        const auto stepStart = std::chrono::steady_clock::now();
        const bool forcedStep = t < promptLength - 1;
        if (t < promptLength) {
            const bool keepPredictedTimestamp = t == promptLength - 1 && prompt[t] >= special.timeTokenBegin &&
                                                nextToken >= special.timeTokenBegin && t > startPosition;
            if (keepPredictedTimestamp) {
                tokens[t] = nextToken;
                if (debugging) {
                    Logging::debug("Skipping prompt tokenIndex: " + std::to_string(t) + ", token: " +
                                   std::to_string(prompt[t]) + ", text: " + tokenizer->decode({prompt[t]}));
                }
            } else {
                nextToken = tokens[t];
                if (debugging) {
                    Logging::debug("Forcing prompt tokenIndex: " + std::to_string(t) + ", token: " +
                                   std::to_string(nextToken) + ", text: " + tokenizer->decode({nextToken}));
                }
            }
        }
        inputs.inputIds.setValue(0, nextToken);
        inputs.cacheLength.setValue(0, t);
        if (debugging && t <= startPosition + 3) debugCaches(inputs, t, startPosition);

        auto output = predictLogits({inputs.inputIds, inputs.cacheLength, inputs.keyCache, inputs.valueCache,
                                     inputs.kvCacheUpdateMask, encoderOutput, inputs.decoderKeyPaddingMask},
                                    stop);
        if (!output.logits) throw WhisperError::decodingLogitsFailed("Unable to decode logits");
        const auto predicted = std::chrono::steady_clock::now();
        timings.decodingPredictions += secondsSince(stepStart);
        // The chance of silence is read where the model sees the start of the transcript.
        if (nextToken == special.startOfTranscriptToken) noSpeechProb = probabilityOf(*output.logits, special.noSpeechToken);

        const auto filterStart = std::chrono::steady_clock::now();
        MLMultiArray& logits = *output.logits;
        for (const auto& filter : filters) filter->filterLogits(logits, tokens);
        timings.decodingFiltering += secondsSince(filterStart);

        const auto samplingStart = std::chrono::steady_clock::now();
        SamplingResult sampled = sampler.update(tokens, logits, logProbs);
        const int token = sampled.tokens.back();
        const float logProb = sampled.logProbs.back();
        if (debugging) {
            Logging::debug("Predicted next tokenIndex: " + std::to_string(t + 1) + ", token: " + std::to_string(token) +
                           ", text: " + tokenizer->decode({token}));
        }
        timings.decodingSampling += secondsSince(samplingStart);

        if (t == startPosition && options.firstTokenLogProbThreshold && logProb < *options.firstTokenLogProbThreshold) {
            firstTokenTooUnlikely = true;
        }
        if (sampled.completed || tokens.size() >= tokenLimit || firstTokenTooUnlikely) {
            timings.totalDecodingLoops += 1;
            timings.decodingLoop += secondsSince(stepStart);
            break;
        }
        if (t >= promptLength - 1) {
            tokens.push_back(token);
            logProbs.push_back(logProb);
        }
        nextToken = token;

        const auto cacheStart = std::chrono::steady_clock::now();
        if (!output.cache || !output.cache->keyCache || !output.cache->valueCache) {
            throw WhisperError::decodingLogitsFailed("Invalid model output");
        }
        updateKVCache(inputs.keyCache, *output.cache->keyCache, inputs.valueCache, *output.cache->valueCache, t);
        if (t + 1 < inputs.maxSequenceLength()) {
            inputs.decoderKeyPaddingMask.setValue(t + 1, 0);
            inputs.kvCacheUpdateMask.setValue(t, 0);
            inputs.kvCacheUpdateMask.setValue(t + 1, 1);
        }
        if (output.cache->alignmentWeights) {
            updateAlignmentWeights(inputs.alignmentWeights, *output.cache->alignmentWeights, t);
            alignmentSeen = true;
        }
        timings.decodingKvCaching += secondsSince(cacheStart);
        timings.totalKVUpdateRuns += 1;

        if (callback) {
            std::vector<int> shown;
            for (int id : tokens) {
                if (!options.skipSpecialTokens || id < special.specialTokenBegin) shown.push_back(id);
            }
            float sum = 0.0f;
            for (float value : logProbs) sum += value;
            TranscriptionProgress progress{timings,
                                           tokenizer->decode(shown),
                                           widened(tokens),
                                           std::nullopt,
                                           sum / static_cast<float>(logProbs.size()),
                                           TextUtilities::compressionRatio(widened(tokens)),
                                           0};
            std::optional<bool> answer = callback(progress);
            if (answer == false && !forcedStep) {
                Logging::debug("Early stopping");
                earlyStopActor.set(true, window);
            }
        }
        timings.decodingNonPrediction += secondsSince(predicted);
        timings.decodingLoop += secondsSince(stepStart);
        timings.totalDecodingLoops += 1;
        if (t == startPosition) {
            timings.firstTokenTime = absoluteTime();
            if (debugging) Logging::debug("Found first token at: " + std::to_string(timings.firstTokenTime));
        }
        if (earlyStopActor.get(window)) break;
    }
    if (!earlyStopActor.remove(window)) Logging::error("Early stop flag not found for window: " + window);

    SamplingResult final = sampler.finalize(tokens, logProbs);
    DecodingResult result = windowResult(final, sampler, options, firstTokenTooUnlikely, noSpeechProb);
    result.cache = DecodingCache{inputs.keyCache, inputs.valueCache,
                                 alignmentSeen ? std::optional<MLMultiArray>(inputs.alignmentWeights) : std::nullopt};
    result.timings = timings;
    return result;
}

DecodingResult TextDecoder::windowResult(const SamplingResult& final, TokenSampling& sampler,
                                         const DecodingOptions& options, bool firstTokenTooUnlikely,
                                         float noSpeechProb) const {
    const SpecialTokens& special = tokenizer->specialTokens();
    auto begin = std::find(final.tokens.begin(), final.tokens.end(), special.startOfTranscriptToken);
    if (begin == final.tokens.end()) begin = final.tokens.begin();
    auto end = std::find(begin, final.tokens.end(), special.endToken);
    if (end != final.tokens.end()) ++end;
    const auto first = static_cast<std::size_t>(begin - final.tokens.begin());
    const auto last = static_cast<std::size_t>(end - final.tokens.begin());
    const std::vector<int> segment(begin, end);

    DecodingResult result;
    float sum = 0.0f;
    std::vector<std::int64_t> textTokens;
    for (std::size_t i = first; i < last; ++i) {
        sum += final.logProbs[i];
        result.tokens.push_back(final.tokens[i]);
        result.tokenLogProbs.push_back({{final.tokens[i], final.logProbs[i]}});
        if (final.tokens[i] < special.specialTokenBegin) textTokens.push_back(final.tokens[i]);
    }
    result.avgLogProb = segment.empty() ? 0.0f : sum / static_cast<float>(segment.size());
    result.compressionRatio = TextUtilities::compressionRatio(textTokens);
    auto* greedy = dynamic_cast<GreedyTokenSampler*>(&sampler);
    result.temperature = greedy ? std::round(greedy->temperature * 1000.0f) / 1000.0f : options.temperature;

    result.language = "en";
    result.languageProbs = {{"en", 0.0f}};
    if (options.language) {
        result.language = *options.language;
        result.languageProbs = {{*options.language, 0.0f}};
    } else {
        for (std::size_t i = 0; i < segment.size(); ++i) {
            if (!tokenizer->allLanguageTokens().contains(segment[i])) continue;
            result.language = trimmingSpecialTokenCharacters(tokenizer->decode({segment[i]}));
            result.languageProbs = {{result.language, final.logProbs[first + i]}};
            break;
        }
    }
    result.text = tokenizer->decode(segment);
    if (Logging::shared().isLoggingEnabled(Logging::LogLevel::debug)) Logging::debug("Completed window: " + result.text);
    result.noSpeechProb = noSpeechProb;
    result.fallback = DecodingFallback::decide(options, firstTokenTooUnlikely, noSpeechProb, result.compressionRatio,
                                               result.avgLogProb);
    return result;
}

DecodingResult TextDecoder::detectLanguage(const MLMultiArray& encoderOutput, DecodingInputs& inputs,
                                           TokenSampling& sampler, std::stop_token stop) {
    if (!tokenizer) throw WhisperError::tokenizerUnavailable("Tokenizer is unavailable");
    auto vocabulary = logitsSize();
    if (!vocabulary) throw WhisperError::modelsUnavailable("Failed to read logits size from model");
    const SpecialTokens& special = tokenizer->specialTokens();
    const std::vector<int> prompt = {special.startOfTranscriptToken};
    if (!languageLogitsFilter) {
        languageLogitsFilter = std::make_shared<LanguageLogitsFilter>(tokenizer->allLanguageTokens(),
                                                                      static_cast<int>(*vocabulary), 0);
    }
    inputs.inputIds.setValue(0, special.startOfTranscriptToken);
    inputs.cacheLength.setValue(0, 0);
    Logging::debug("Detecting language...");
    TranscriptionTimings timings{};
    const auto predictionStart = std::chrono::steady_clock::now();
    auto output = predictLogits({inputs.inputIds, inputs.cacheLength, inputs.keyCache, inputs.valueCache,
                                 inputs.kvCacheUpdateMask, encoderOutput, inputs.decoderKeyPaddingMask},
                                stop);
    if (!output.logits) {
        Logging::error("Unable to decode logits");
        throw WhisperError::decodingLogitsFailed("Unable to decode logits from the model output");
    }
    timings.decodingPredictions = secondsSince(predictionStart);
    const auto samplingStart = std::chrono::steady_clock::now();
    languageLogitsFilter->filterLogits(*output.logits, prompt);
    SamplingResult sampled = sampler.update(prompt, *output.logits, {0.0f});
    timings.decodingSampling = secondsSince(samplingStart);

    DecodingResult result;
    for (std::size_t i = 0; i < sampled.tokens.size(); ++i) {
        if (!tokenizer->allLanguageTokens().contains(sampled.tokens[i])) continue;
        result.languageProbs[trimmingSpecialTokenCharacters(tokenizer->decode({sampled.tokens[i]}))] = sampled.logProbs[i];
    }
    const std::string code = trimmingSpecialTokenCharacters(tokenizer->decode({sampled.tokens.back()}));
    if (Constants::languageCodes().contains(code)) {
        Logging::debug("Detected language: " + code);
        result.language = code;
    } else {
        Logging::error("Detected language " + code + " is not supported, defaulting to " + Constants::defaultLanguageCode);
        result.language = Constants::defaultLanguageCode;
    }
    result.timings = timings;
    return result;
}

}  // namespace susurrant
