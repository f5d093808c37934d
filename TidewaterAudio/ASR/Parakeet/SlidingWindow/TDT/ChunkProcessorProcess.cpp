#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

#include "Platform/Concurrency/Cancellation.hpp"
#include "TidewaterAudio/ASR/Parakeet/ASRError.hpp"
#include "TidewaterAudio/ASR/Parakeet/SlidingWindow/TDT/AsrManager.hpp"
#include "TidewaterAudio/ASR/Parakeet/SlidingWindow/TDT/ChunkProcessor.hpp"
#include "TidewaterAudio/Shared/ASRConstants.hpp"

namespace tidewater {
namespace {

constexpr std::int64_t frameSamples = ASRConstants::samplesPerEncoderFrame;
constexpr std::int64_t maxModelSamples = ASRConstants::maxModelSamples;

struct TaskResult {
    std::size_t index;
    std::vector<TimedToken> tokens;
    std::size_t workerIndex;
    std::exception_ptr error;
};

struct ChunkTask {
    std::int64_t decoderLayers;
    std::vector<float> samples;
    std::int64_t contextSamples;
    std::int64_t segmentStart;
    bool isLastChunk;
    std::optional<Language> language;
    std::optional<std::int64_t> emitTokensAfterGlobalFrame;
};

std::vector<TimedToken> decodeChunk(AsrManager& worker, ChunkTask task, std::stop_token stop) {
    TdtDecoderState state = TdtDecoderState::make(task.decoderLayers);
    state.reset();
    if (task.samples.empty()) return {};
    const auto unpadded = static_cast<std::int64_t>(task.samples.size());
    if (unpadded < maxModelSamples) task.samples.resize(static_cast<std::size_t>(maxModelSamples), 0.0f);
    const auto frames = static_cast<std::int64_t>(
        std::ceil(static_cast<double>(unpadded - task.contextSamples) / static_cast<double>(frameSamples)));
    AsrManager::InferenceRequest request;
    request.originalLength = unpadded;
    request.actualAudioFrames = frames;
    request.contextFrameAdjustment = task.contextSamples / frameSamples;
    request.isLastChunk = task.isLastChunk;
    request.globalFrameOffset = task.segmentStart / frameSamples;
    request.language = task.language;
    request.emitTokensAfterGlobalFrame = task.emitTokensAfterGlobalFrame;
    if (task.emitTokensAfterGlobalFrame) request.initialTimeIndexOverride = 0;
    request.stop = stop;
    const auto [hypothesis, encoderSequenceLength] = worker.executeMLInferenceWithTimings(task.samples, state, request);
    if (hypothesis.ySequence.empty() || encoderSequenceLength == 0) return {};
    const auto& ids = hypothesis.ySequence;
    if (hypothesis.timestamps.size() != ids.size() || hypothesis.tokenConfidences.size() != ids.size())
        throw ASRError::processingFailed("Token, timestamp, and confidence arrays are misaligned");
    std::vector<std::int64_t> durations = hypothesis.tokenDurations;
    if (durations.size() != ids.size()) durations.assign(ids.size(), 0);
    std::vector<TimedToken> tokens;
    for (std::size_t i = 0; i < ids.size(); ++i)
        tokens.push_back({ids[i], hypothesis.timestamps[i], hypothesis.tokenConfidences[i], durations[i]});
    return tokens;
}

// The finished chunk tasks, in completion order.
class ResultQueue {
public:
    void push(TaskResult result) {
        {
            std::lock_guard lock(mutex_);
            results_.push_back(std::move(result));
        }
        ready_.notify_one();
    }
    TaskResult pop() {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return !results_.empty(); });
        TaskResult result = std::move(results_.front());
        results_.pop_front();
        return result;
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<TaskResult> results_;
};

void sortByTimestamp(std::vector<TimedToken>& tokens) {
    std::stable_sort(tokens.begin(), tokens.end(),
                     [](const TimedToken& a, const TimedToken& b) { return a.timestamp < b.timestamp; });
}

}  // namespace

ASRResult ChunkProcessor::process(AsrManager& manager, std::chrono::steady_clock::time_point startTime,
                                  const std::function<void(double)>& progressHandler,
                                  std::optional<Language> language, std::stop_token stop) const {
    std::vector<std::unique_ptr<AsrManager>> clones;
    std::vector<AsrManager*> pool{&manager};
    const std::int64_t poolSize = manager.parallelChunkConcurrency();
    for (std::int64_t i = 1; i < poolSize; ++i) {
        auto clone = manager.makeWorkerClone();
        if (!clone) {
            clones.clear();
            pool.resize(1);
            break;
        }
        pool.push_back(clone.get());
        clones.push_back(std::move(clone));
    }
    logger_.debug("ChunkProcessor using worker pool of size " + std::to_string(pool.size()));

    const auto version = manager.modelVersion();
    const std::int64_t decoderLayers = version == AsrModelVersion::tdtCtc110m ? 1 : 2;
    if (manager.dualDecodeArbitration() && !manager.melChunkContext() && version == AsrModelVersion::v3)
        return processWithDualDecodeArbitration(manager, *pool[0], decoderLayers, maxModelSamples, startTime,
                                                progressHandler, language, stop);
    const Layout layout = chunkLayout(manager.melChunkContext(), version);
    const bool silenceAligned = (!manager.melChunkContext() && version == AsrModelVersion::v3) ||
                                layout.warmupPrefixSamples >= 1;
    const auto starts = silenceAligned ? silenceAlignedChunkStarts(layout.chunkSamples, layout.strideSamples,
                                                                   layout.warmupPrefixSamples >= 1)
                                       : regularChunkStarts(layout.strideSamples);

    std::vector<std::optional<std::vector<TimedToken>>> results;
    std::deque<std::size_t> freeWorkers;
    for (std::size_t w = 0; w < pool.size(); ++w) freeWorkers.push_back(w);
    std::size_t inFlight = 0;
    ResultQueue queue;
    std::stop_source cancelAll;
    std::stop_callback forwardStop(stop, [&] { cancelAll.request_stop(); });
    // One thread slot per worker: a worker is free again only once its result
    // is in, so its last thread is joined before the next one starts, and a
    // long recording never holds a finished thread per chunk.
    std::vector<std::jthread> tasks(pool.size());
    std::exception_ptr firstError;

    auto collectNextResult = [&] {
        if (inFlight < 1) return;
        TaskResult result = queue.pop();
        --inFlight;
        if (result.error) {
            if (!firstError) firstError = result.error;
            cancelAll.request_stop();
            return;
        }
        results[result.index] = std::move(result.tokens);
        freeWorkers.push_back(result.workerIndex);
    };

    try {
        std::size_t i = 0;
        std::int64_t start = starts.empty() ? 0 : starts[0].start;
        bool useWarmup = starts.empty() ? false : starts[0].useWarmupPrefix;
        while (start < totalSamples_ && !firstError) {
            platform::concurrency::throwIfStopped(stop);
            const std::int64_t availablePrefix = std::min(start, layout.warmupPrefixSamples);
            const std::int64_t prefix = i != 0 && useWarmup ? availablePrefix : 0;
            const std::int64_t newLength = std::max(layout.chunkSamples - prefix, frameSamples);
            const std::int64_t rawEnd = start + newLength;
            const std::int64_t end = std::min(rawEnd, totalSamples_);
            if (start >= end) break;
            const std::int64_t context = i != 0 && prefix < 1 ? layout.melContextSamples : 0;
            const std::int64_t readStart = start - std::max(context, prefix);
            std::vector<float> samples(static_cast<std::size_t>(end - readStart), 0.0f);
            sampleSource_->copySamples(samples.data(), readStart, end - readStart);
            if (freeWorkers.empty()) collectNextResult();
            if (firstError) break;
            if (freeWorkers.empty()) freeWorkers.push_back(0);
            const std::size_t w = freeWorkers.front();
            freeWorkers.pop_front();
            const bool usesPrefix = i != 0 && useWarmup && availablePrefix >= 1;
            ChunkTask task{decoderLayers,
                           std::move(samples),
                           i != 0 && !usesPrefix ? layout.melContextSamples : 0,
                           usesPrefix ? readStart : start,
                           rawEnd >= totalSamples_,
                           language,
                           usesPrefix ? std::optional<std::int64_t>(start / frameSamples) : std::nullopt};
            results.emplace_back();
            if (tasks[w].joinable()) tasks[w].join();
            tasks[w] = std::jthread([&queue, worker = pool[w], index = i, w, task = std::move(task),
                                     token = cancelAll.get_token()]() mutable {
                TaskResult result{index, {}, w, nullptr};
                try {
                    result.tokens = decodeChunk(*worker, std::move(task), token);
                } catch (...) {
                    result.error = std::current_exception();
                }
                queue.push(std::move(result));
            });
            ++inFlight;
            ++i;
            if (progressHandler && rawEnd < totalSamples_) {
                double fraction = static_cast<double>(end) / static_cast<double>(totalSamples_);
                if (std::isnan(fraction)) fraction = 0;
                progressHandler(std::clamp(fraction, 0.0, 1.0));
            }
            if (rawEnd >= totalSamples_) break;
            if (i < starts.size()) {
                start = starts[i].start;
                useWarmup = starts[i].useWarmupPrefix;
            } else {
                start += layout.strideSamples;
                useWarmup = false;
            }
            if (freeWorkers.empty() && inFlight >= 1) collectNextResult();
        }
        while (inFlight > 0) {
            if (stop.stop_requested()) cancelAll.request_stop();
            collectNextResult();
        }
    } catch (...) {
        if (!firstError) firstError = std::current_exception();
        cancelAll.request_stop();
        while (inFlight > 0) collectNextResult();
    }
    tasks.clear();
    if (firstError) std::rethrow_exception(firstError);
    platform::concurrency::throwIfStopped(stop);

    std::vector<std::vector<TimedToken>> outputs;
    for (auto& slot : results)
        if (slot) outputs.push_back(std::move(*slot));
    return assemble(manager, std::move(outputs), startTime);
}

ASRResult ChunkProcessor::assemble(AsrManager& manager, std::vector<std::vector<TimedToken>> outputs,
                                   std::chrono::steady_clock::time_point startTime) const {
    std::vector<TimedToken> merged;
    const auto vocabulary = manager.vocabulary();
    if (outputs.size() == 1) {
        merged = std::move(outputs[0]);
        sortByTimestamp(merged);
    } else if (outputs.size() > 1) {
        const auto spliceSafe = spliceSafeTokenIds(vocabulary);
        const auto caseIds = caseVariantCanonicalIds(vocabulary);
        merged = outputs[0];
        for (std::size_t k = 1; k < outputs.size(); ++k) merged = mergeChunks(merged, outputs[k], spliceSafe, caseIds);
        sortByTimestamp(merged);
        merged = collapseSeamWordDuplicates(merged, vocabulary);
    }
    std::vector<std::int64_t> ids, timestamps, durations;
    std::vector<float> confidences;
    for (const auto& token : merged) {
        ids.push_back(token.token);
        timestamps.push_back(token.timestamp);
        confidences.push_back(token.confidence);
        durations.push_back(token.duration);
    }
    ASRResult result;
    result.processingTime = std::chrono::duration<double>(std::chrono::steady_clock::now() - startTime).count();
    result.text = manager.convertTokensToText(ids);
    result.tokenTimings = manager.createTokenTimings(ids, timestamps, confidences, durations);
    const bool empty = result.text.find_first_not_of(" \t\n\r") == std::string::npos;
    result.confidence = manager.calculateConfidence(static_cast<std::int64_t>(ids.size()), empty, confidences);
    result.duration = static_cast<double>(totalSamples_) / static_cast<double>(manager.config().sampleRate());
    return result;
}

}  // namespace tidewater
