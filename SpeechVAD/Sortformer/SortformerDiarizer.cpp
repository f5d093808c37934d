#include "SpeechVAD/Sortformer/SortformerDiarizer.hpp"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <set>

#include "AudioCommon/Audio/AudioFileLoader.hpp"
#include "AudioCommon/Errors/AudioModelError.hpp"
#include "SpeechVAD/Diarization/DiarizationHelpers.hpp"

namespace speechvad {

using audiocommon::AudioModelError;
using audiocommon::DiarizedSegment;

// One chunk's place among the mel frames: its core [start, end) and the
// context frames either side that go to the model with it.
struct SortformerDiarizer::Chunk {
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::int64_t leftContext = 0;
    std::int64_t rightContext = 0;

    std::int64_t length() const { return leftContext + (end - start) + rightContext; }
};

namespace {

std::int64_t encoderFramesOf(std::int64_t melFrames, std::int64_t subsampling) {
    return static_cast<std::int64_t>(std::ceil(static_cast<float>(melFrames) / static_cast<float>(subsampling)));
}

std::int64_t leftEncoderFramesOf(std::int64_t melFrames, std::int64_t subsampling) {
    return static_cast<std::int64_t>(static_cast<float>(melFrames) / static_cast<float>(subsampling) + 0.5f);
}

// What is left of `valid` encoder frames once the context either side is taken off.
std::int64_t coreFramesOf(std::int64_t valid, std::int64_t leftContext, std::int64_t rightContext,
                          std::int64_t subsampling) {
    return std::max<std::int64_t>(0, valid - leftEncoderFramesOf(leftContext, subsampling) -
                                         encoderFramesOf(rightContext, subsampling));
}

float logistic(float value) { return value > 1.0f || value < 0.0f ? 1.0f / (1.0f + std::exp(-value)) : value; }

}  // namespace

SortformerDiarizer::SortformerDiarizer(std::shared_ptr<SortformerPredicting> model, const SortformerConfig& config)
    : model_(std::move(model)), melExtractor_(config), config_(config) {
    resetState();
}

void SortformerDiarizer::resetState() {
    spkcache_.assign(static_cast<std::size_t>(config_.spkcacheLen * config_.fcDModel), 0.0f);
    fifo_.assign(static_cast<std::size_t>(config_.fifoLen * config_.fcDModel), 0.0f);
    spkcacheLength_ = 0;
    fifoLength_ = 0;
}

std::vector<DiarizedSegment> SortformerDiarizer::diarize(const std::vector<float>& audio, std::int64_t sampleRate) {
    return diarize(audio, sampleRate, DiarizationConfig::defaultConfig()).segments;
}

DiarizationResult SortformerDiarizer::diarize(const std::vector<float>& audio, std::int64_t sampleRate,
                                              const DiarizationConfig& config, const RunProgress& progressHandler) {
    const std::vector<float> samples = audiocommon::AudioFileLoader::resample(audio, sampleRate, config_.sampleRate);
    if (samples.empty()) return {};
    resetState();
    const MelSpectrogram mel = melExtractor_.extract(samples);
    const std::int64_t frames = mel.nFrames;
    if (frames < 1) return {};

    const std::int64_t s = config_.subsamplingFactor;
    const std::int64_t core = s * static_cast<std::int64_t>(config_.chunkLenSeconds);
    const std::int64_t left = s * static_cast<std::int64_t>(config_.leftContextSeconds);
    const std::int64_t right = s * static_cast<std::int64_t>(config_.rightContextSeconds);
    const std::int64_t chunks = std::max<std::int64_t>(1, (frames + core - 1) / core);

    std::vector<float> predictions;
    std::exception_ptr lastFailure;
    std::int64_t failures = 0;
    for (std::int64_t start = 0, i = 1;; ++i) {
        if (progressHandler &&
            !progressHandler(static_cast<float>(i) / static_cast<float>(chunks),
                             "Diarizing " + std::to_string(i) + "/" + std::to_string(chunks))) {
            return {};
        }
        Chunk chunk;
        chunk.start = start;
        chunk.end = std::min(start + core, frames);
        chunk.leftContext = std::min(start, left);
        chunk.rightContext = std::min(frames - chunk.end, right);
        std::vector<float> chunkPredictions;
        try {
            const SortformerOutput output = model_->predict(chunkWindow(mel, chunk), chunk.length(), spkcache_,
                                                            spkcacheLength_, fifo_, fifoLength_);
            chunkPredictions = corePredictions(output, chunk);
            updateState(output);
        } catch (const std::exception& error) {
            std::cout << "Warning: Sortformer inference failed on chunk at mel frame " << start << ": " << error.what()
                      << std::endl;
            // Silence in the chunk's place keeps later chunks at their own time.
            const std::int64_t gap =
                coreFramesOf(encoderFramesOf(chunk.length(), s), chunk.leftContext, chunk.rightContext, s);
            chunkPredictions.assign(static_cast<std::size_t>(gap * config_.maxSpeakers), 0.0f);
            lastFailure = std::current_exception();
            ++failures;
        }
        predictions.insert(predictions.end(), chunkPredictions.begin(), chunkPredictions.end());
        if (start + core >= frames) break;
        start = chunk.end;
    }
    // Silence from a model that never answered would pass for a result.
    if (failures == chunks) std::rethrow_exception(lastFailure);

    const float duration = static_cast<float>(samples.size()) / static_cast<float>(config_.sampleRate);
    DiarizationResult result;
    result.segments = binarizeCorePredictions(predictions, config_.maxSpeakers, duration, config);
    std::set<std::int64_t> speakers;
    for (const DiarizedSegment& segment : result.segments) speakers.insert(segment.speakerId);
    result.numSpeakers = static_cast<std::int64_t>(speakers.size());
    return result;
}

std::vector<float> SortformerDiarizer::chunkWindow(const MelSpectrogram& mel, const Chunk& chunk) const {
    const std::int64_t bands = config_.nMels;
    std::vector<float> window(static_cast<std::size_t>(SortformerCoreMLModel::chunkFrames * bands), 0.0f);
    const std::int64_t copied = std::min(chunk.length(), SortformerCoreMLModel::chunkFrames);
    const auto first = mel.melSpec.begin() + (chunk.start - chunk.leftContext) * bands;
    std::copy(first, first + copied * bands, window.begin());
    return window;
}

std::vector<float> SortformerDiarizer::corePredictions(const SortformerOutput& output, const Chunk& chunk) const {
    const std::int64_t valid = output.validEmbFrames;
    const std::int64_t width = config_.fcDModel;
    if (valid > config_.fifoLen || static_cast<std::int64_t>(output.encoderEmbs.size()) < std::max<std::int64_t>(0, valid) * width ||
        output.numSpeakers < config_.maxSpeakers ||
        static_cast<std::int64_t>(output.speakerPreds.size()) < output.predsFrames * output.numSpeakers) {
        throw AudioModelError::inferenceFailed("Sortformer", "the model's output does not fit its memories");
    }
    const std::int64_t s = config_.subsamplingFactor;
    const std::int64_t coreFrames = coreFramesOf(valid, chunk.leftContext, chunk.rightContext, s);
    const std::int64_t firstRow = spkcacheLength_ + fifoLength_ + leftEncoderFramesOf(chunk.leftContext, s);

    std::vector<float> core;
    for (std::int64_t k = 0; k < coreFrames && firstRow + k < output.predsFrames; ++k) {
        const auto row = output.speakerPreds.begin() + (firstRow + k) * output.numSpeakers;
        core.insert(core.end(), row, row + config_.maxSpeakers);
    }
    return core;
}

void SortformerDiarizer::updateState(const SortformerOutput& output) {
    const std::int64_t valid = output.validEmbFrames;
    if (valid <= 0) return;
    const std::int64_t width = config_.fcDModel;
    const auto row = [width](std::vector<float>& memory, std::int64_t index) { return memory.begin() + index * width; };
    const auto newFrames = output.encoderEmbs.begin();
    if (fifoLength_ + valid <= config_.fifoLen) {
        std::copy(newFrames, newFrames + valid * width, row(fifo_, fifoLength_));
        fifoLength_ += valid;
        return;
    }
    const std::int64_t leaving = fifoLength_ + valid - config_.fifoLen;
    if (spkcacheLength_ + leaving <= config_.spkcacheLen) {
        std::copy(row(fifo_, 0), row(fifo_, leaving), row(spkcache_, spkcacheLength_));
        spkcacheLength_ += leaving;
    } else {
        // A sliding window over what left the FIFO: the oldest rows go first.
        const std::int64_t kept = config_.spkcacheLen - leaving;
        std::copy(row(spkcache_, spkcacheLength_ - kept), row(spkcache_, spkcacheLength_), row(spkcache_, 0));
        std::copy(row(fifo_, 0), row(fifo_, leaving), row(spkcache_, kept));
        spkcacheLength_ = config_.spkcacheLen;
    }
    std::copy(row(fifo_, leaving), row(fifo_, fifoLength_), row(fifo_, 0));
    fifoLength_ -= leaving;
    std::copy(newFrames, newFrames + valid * width, row(fifo_, fifoLength_));
    fifoLength_ += valid;
}

std::vector<DiarizedSegment> SortformerDiarizer::binarizeCorePredictions(const std::vector<float>& predictions,
                                                                         std::int64_t maxSpeakers, float audioDuration,
                                                                         const DiarizationConfig& config) {
    const std::int64_t frames = maxSpeakers > 0 ? static_cast<std::int64_t>(predictions.size()) / maxSpeakers : 0;
    std::vector<DiarizedSegment> segments;
    for (std::int64_t speaker = 0; speaker < maxSpeakers; ++speaker) {
        bool speaking = false;
        float start = 0;
        const auto close = [&](float end) {
            if (end - start >= config.minSpeechDuration) segments.push_back({start, std::min(end, audioDuration), speaker});
            speaking = false;
        };
        for (std::int64_t t = 0; t < frames; ++t) {
            const float p = logistic(predictions[static_cast<std::size_t>(t * maxSpeakers + speaker)]);
            const float time = static_cast<float>(t) * frameDuration;
            if (!speaking && p >= config.onset) {
                speaking = true;
                start = time;
            } else if (speaking && p < config.offset) {
                close(time);
            }
        }
        if (speaking) close(static_cast<float>(frames) * frameDuration);
    }
    std::stable_sort(segments.begin(), segments.end(),
                     [](const DiarizedSegment& a, const DiarizedSegment& b) { return a.startTime < b.startTime; });
    return DiarizationHelpers::compactSpeakerIds(DiarizationHelpers::mergeSegments(segments, config.minSilenceDuration));
}

}  // namespace speechvad
