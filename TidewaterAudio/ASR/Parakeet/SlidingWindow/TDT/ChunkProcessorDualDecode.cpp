#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "Platform/Concurrency/Cancellation.hpp"
#include "TidewaterAudio/ASR/Parakeet/ASRError.hpp"
#include "TidewaterAudio/ASR/Parakeet/SlidingWindow/TDT/AsrManager.hpp"
#include "TidewaterAudio/ASR/Parakeet/SlidingWindow/TDT/ChunkProcessor.hpp"

namespace tidewater {
namespace {

constexpr std::int64_t chunkLength = 239360;
constexpr std::int64_t frameSamples = 1280;
constexpr std::int64_t warmupPrefixLimit = 8960;

float mean(const ChunkProcessor::ProbeTotals& totals) {
    return totals.count == 0 ? -std::numeric_limits<float>::infinity()
                             : totals.confidenceSum / static_cast<float>(totals.count);
}

void accumulate(ChunkProcessor::ProbeTotals& totals, const std::vector<TimedToken>& tokens) {
    totals.count += static_cast<std::int64_t>(tokens.size());
    for (const auto& token : tokens) totals.confidenceSum += token.confidence;
}

// Shortest text that reads back to the same float, always with a fraction.
std::string floatText(float value) {
    std::string text = fmt::format("{}", value);
    if (text.find_first_of(".eE") == std::string::npos && text.find("inf") == std::string::npos &&
        text.find("nan") == std::string::npos)
        text += ".0";
    return text;
}

}  // namespace

ChunkProcessor::Arbitration ChunkProcessor::arbitrate(const ProbeTotals& a, const ProbeTotals& b, const ProbeTotals& c,
                                                      const std::vector<std::vector<TimedToken>>& probesA,
                                                      const std::vector<std::vector<TimedToken>>& probesC) const {
    Arbitration result{'A', mean(a), mean(b), mean(c), 1.0f, 1.0f, 1.0f};
    if (a.count >= 1) {
        result.ratioB = static_cast<float>(b.count) / static_cast<float>(a.count);
        result.ratioC = static_cast<float>(c.count) / static_cast<float>(a.count);
        const std::int64_t tolerance = static_cast<std::int64_t>(overlapSeconds_ / 0.08) / 2;
        std::int64_t confirmed = 0;
        for (std::size_t i = 0; i < probesA.size() && i < probesC.size(); ++i)
            for (const auto& token : probesA[i])
                confirmed += std::any_of(probesC[i].begin(), probesC[i].end(), [&](const TimedToken& other) {
                    return other.token == token.token && std::llabs(other.timestamp - token.timestamp) <= tolerance;
                });
        result.agreement = static_cast<float>(confirmed) / static_cast<float>(a.count);
    }
    if (a.count >= 1 && result.ratioC >= 1.15f && result.agreement >= 0.75f && result.meanC <= result.meanA + 0.03f &&
        result.meanC >= result.meanA - 0.03f)
        result.choice = 'C';
    else if (a.count >= 1 && result.ratioB < 0.6f)
        result.choice = 'A';
    else if (result.ratioB <= 0.9f && result.meanA + 0.001f < result.meanB)
        result.choice = 'B';
    return result;
}

std::string ChunkProcessor::probeLogLine(const ProbeTotals& a, const ProbeTotals& b, const ProbeTotals& c,
                                         const Arbitration& arbitration) {
    return fmt::format("[dual-decode probe] A=(n={}, conf={}) B=(n={}, conf={}) C=(n={}, conf={}) B/A={} C/A={} "
                       "C-agree={} -> {}",
                       a.count, floatText(arbitration.meanA), b.count, floatText(arbitration.meanB), c.count,
                       floatText(arbitration.meanC), floatText(arbitration.ratioB), floatText(arbitration.ratioC),
                       floatText(arbitration.agreement), arbitration.choice);
}

ASRResult ChunkProcessor::processWithDualDecodeArbitration(AsrManager& manager, AsrManager& worker,
                                                           std::int64_t decoderLayers, std::int64_t maxModelSamples,
                                                           std::chrono::steady_clock::time_point startTime,
                                                           const std::function<void(double)>& progressHandler,
                                                           std::optional<Language> language,
                                                           std::stop_token stop) const {
    const std::int64_t stride = strideSamples(chunkLength);
    const auto planA = silenceAlignedChunkStarts(chunkLength, stride, false);
    const auto planB = silenceAlignedChunkStarts(chunkLength, stride, true);
    const auto planC = regularChunkStarts(stride);
    if (planA.empty()) return assemble(manager, {}, startTime);

    auto decodeOneChunk = [&](std::int64_t start, std::int64_t prefix) -> std::vector<TimedToken> {
        const std::int64_t span = std::max(chunkLength - prefix, frameSamples);
        const std::int64_t end = std::min(start + span, totalSamples_);
        if (start >= end) return {};
        const std::int64_t count = end - start + prefix;
        std::vector<float> samples(static_cast<std::size_t>(count), 0.0f);
        sampleSource_->copySamples(samples.data(), start - prefix, count);
        TdtDecoderState state = TdtDecoderState::make(decoderLayers);
        state.reset();
        if (samples.empty()) return {};
        if (count < maxModelSamples) samples.resize(static_cast<std::size_t>(maxModelSamples), 0.0f);
        AsrManager::InferenceRequest request;
        request.originalLength = count;
        request.actualAudioFrames = (count + frameSamples - 1) / frameSamples;
        request.isLastChunk = start + span >= totalSamples_;
        request.globalFrameOffset = (start - prefix) / frameSamples;
        request.language = language;
        if (prefix > 0) {
            request.emitTokensAfterGlobalFrame = start / frameSamples;
            request.initialTimeIndexOverride = 0;
        }
        request.stop = stop;
        const auto [hypothesis, sequenceLength] = worker.executeMLInferenceWithTimings(samples, state, request);
        if (hypothesis.ySequence.empty() || sequenceLength == 0) return {};
        const auto& ids = hypothesis.ySequence;
        if (hypothesis.timestamps.size() != ids.size() || hypothesis.tokenConfidences.size() != ids.size())
            throw ASRError::processingFailed("Token, timestamp, and confidence arrays are misaligned");
        auto durations = hypothesis.tokenDurations;
        if (durations.size() != ids.size()) durations.assign(ids.size(), 0);
        std::vector<TimedToken> tokens;
        for (std::size_t i = 0; i < ids.size(); ++i)
            tokens.push_back({ids[i], hypothesis.timestamps[i], hypothesis.tokenConfidences[i], durations[i]});
        return tokens;
    };
    const auto chunksA = static_cast<double>(planA.size());
    auto report = [&](double done) {
        if (progressHandler) progressHandler(std::min(done / chunksA, 1.0));
    };

    std::vector<std::vector<TimedToken>> outputs{decodeOneChunk(planA[0].start, 0)};
    report(1);
    const std::size_t probes = std::min<std::size_t>(3, planA.size() - 1);
    ProbeTotals totalsA, totalsB, totalsC;
    std::vector<std::vector<TimedToken>> probesA, probesB, probesC;
    if (probes > 0) platform::concurrency::throwIfStopped(stop);
    for (std::size_t i = 1; i <= probes; ++i) {
        const std::int64_t a = planA[i].start;
        probesA.push_back(decodeOneChunk(a, 0));
        if (i < planB.size()) {
            const std::int64_t b = planB[i].start;
            const std::int64_t p = planB[i].useWarmupPrefix ? std::min(b, warmupPrefixLimit) : 0;
            probesB.push_back(p == 0 && b == a ? probesA.back() : decodeOneChunk(b, p));
        } else {
            probesB.push_back(probesA.back());
        }
        if (i < planC.size() && planC[i].start != a)
            probesC.push_back(decodeOneChunk(planC[i].start, 0));
        else
            probesC.push_back(probesA.back());
        accumulate(totalsA, probesA.back());
        accumulate(totalsB, probesB.back());
        accumulate(totalsC, probesC.back());
        if (i < probes) platform::concurrency::throwIfStopped(stop);
    }
    const Arbitration arbitration = arbitrate(totalsA, totalsB, totalsC, probesA, probesC);
    logger_.debug(probeLogLine(totalsA, totalsB, totalsC, arbitration));

    const auto& chosen = arbitration.choice == 'B' ? planB : arbitration.choice == 'C' ? planC : planA;
    const auto& chosenProbes = arbitration.choice == 'B' ? probesB : arbitration.choice == 'C' ? probesC : probesA;
    outputs.insert(outputs.end(), chosenProbes.begin(), chosenProbes.end());
    if (probes > 0) report(static_cast<double>(probes + 1));
    for (std::size_t j = probes + 1; j < chosen.size(); ++j) {
        platform::concurrency::throwIfStopped(stop);
        const std::int64_t p =
            arbitration.choice == 'B' && chosen[j].useWarmupPrefix ? std::min(chosen[j].start, warmupPrefixLimit) : 0;
        outputs.push_back(decodeOneChunk(chosen[j].start, p));
        report(static_cast<double>(j + 1));
    }
    return assemble(manager, std::move(outputs), startTime);
}

}  // namespace tidewater
