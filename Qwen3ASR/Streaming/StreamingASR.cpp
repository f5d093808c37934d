#include "Qwen3ASR/Streaming/StreamingASR.hpp"

#include <algorithm>
#include <variant>

#include "AudioCommon/Audio/AudioFileLoader.hpp"
#include "Platform/Unicode/Whitespace.hpp"
#include "SpeechVAD/Silero/SileroVADModel.hpp"
#include "SpeechVAD/Streaming/StreamingVADProcessor.hpp"

namespace qwen3asr {

namespace {

constexpr std::int64_t kRate = 16000;
constexpr std::size_t kChunk = 512;

std::int64_t sampleAt(float seconds) { return static_cast<std::int64_t>(seconds * static_cast<float>(kRate)); }

std::string wordsJoined(const std::string& text) {
    std::string joined;
    for (const std::string& word : platform::unicode::splitAtBlanks(text)) {
        if (word.empty()) continue;
        if (!joined.empty()) joined += " ";
        joined += word;
    }
    return joined;
}

}  // namespace

StreamingASR::StreamingASR(std::shared_ptr<Qwen3ASRModel> asrModel,
                           std::shared_ptr<audiocommon::StreamingVADProvider> vadModel)
    : asrModel_(std::move(asrModel)), vadModel_(std::move(vadModel)) {}

std::unique_ptr<StreamingASR> StreamingASR::fromPretrained(const std::string& asrModelId, const std::string& vadModelId,
                                                           const std::optional<std::filesystem::path>& cacheDir,
                                                           bool offlineMode,
                                                           const Qwen3ASRModel::ProgressHandler& progressHandler) {
    auto asr = Qwen3ASRModel::fromPretrained(asrModelId, cacheDir, offlineMode, progressHandler);
    auto vad = speechvad::SileroVADModel::fromPretrained(vadModelId, speechvad::SileroVADEngine::mlx, cacheDir,
                                                         offlineMode, progressHandler);
    return std::make_unique<StreamingASR>(std::move(asr), std::move(vad));
}

std::string StreamingASR::transcribeRegion(const std::vector<float>& samples, std::int64_t from, std::int64_t to,
                                           const StreamingASRConfig& config) const {
    Qwen3DecodingOptions options;
    options.maxTokens = config.maxTokens;
    options.language = config.language;
    options.context = config.context;
    const std::vector<float> region(samples.begin() + from, samples.begin() + to);
    return platform::unicode::trimmingWhitespaceAndNewlines(asrModel_->transcribe(region, kRate, options));
}

std::vector<TranscriptionSegment> StreamingASR::transcribeStream(const std::vector<float>& audio, std::int64_t sampleRate,
                                                                 const StreamingASRConfig& config) const {
    const std::vector<float> samples =
        sampleRate == kRate ? audio : audiocommon::AudioFileLoader::resample(audio, sampleRate, kRate);
    const std::int64_t n = static_cast<std::int64_t>(samples.size());
    std::vector<TranscriptionSegment> segments;
    if (n == 0) return segments;
    speechvad::StreamingVADProcessor processor(vadModel_, config.vadConfig);
    std::int64_t regionStart = 0, index = 0;
    bool inSpeech = false;
    float lastPartial = 0;

    auto deliverFinal = [&](std::int64_t from, std::int64_t to, float start, float end) {
        if (from >= to) return;
        const std::string text = transcribeRegion(samples, from, to, config);
        if (text.empty()) return;
        segments.push_back({text, start, end, true, index++});
    };
    auto handle = [&](const std::vector<speechvad::VADEvent>& events) {
        for (const speechvad::VADEvent& event : events) {
            if (const auto* started = std::get_if<speechvad::SpeechStarted>(&event)) {
                regionStart = sampleAt(started->time);
                lastPartial = started->time;
                inSpeech = true;
            } else if (inSpeech) {
                const auto& segment = std::get<speechvad::SpeechEnded>(event).segment;
                // After a cut the rest of the region starts where its own samples do.
                const float start = std::max(segment.startTime, static_cast<float>(regionStart) / kRate);
                deliverFinal(regionStart, std::min(n, sampleAt(segment.endTime)), start, segment.endTime);
                inSpeech = false;
                regionStart = 0;
            }
        }
    };

    for (std::size_t offset = 0; offset < samples.size(); offset += kChunk) {
        const std::size_t end = std::min(samples.size(), offset + kChunk);
        handle(processor.process(std::vector<float>(samples.begin() + static_cast<std::ptrdiff_t>(offset),
                                                    samples.begin() + static_cast<std::ptrdiff_t>(end))));
        if (!inSpeech) continue;
        const float now = processor.currentTime();
        const float start = static_cast<float>(regionStart) / kRate;
        const std::int64_t nowSample = std::min(n, sampleAt(now));
        if (config.emitPartialResults && now - lastPartial >= config.partialResultInterval) {
            const std::string words = wordsJoined(regionStart < nowSample
                                                      ? transcribeRegion(samples, regionStart, nowSample, config)
                                                      : std::string());
            if (!words.empty()) segments.push_back({words, start, now, false, index});
            lastPartial = now;
        }
        if (now - start >= config.maxSegmentDuration) {
            deliverFinal(regionStart, nowSample, start, now);
            regionStart = sampleAt(now);
            lastPartial = now;
        }
    }
    handle(processor.flush());
    return segments;
}

}  // namespace qwen3asr
