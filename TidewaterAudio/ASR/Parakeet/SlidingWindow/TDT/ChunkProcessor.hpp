#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <stop_token>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "TidewaterAudio/ASR/Parakeet/ASRResult.hpp"
#include "TidewaterAudio/ASR/Parakeet/SlidingWindow/TDT/AsrModelVersion.hpp"
#include "TidewaterAudio/ASR/Parakeet/SlidingWindow/TDT/ChunkStartDecision.hpp"
#include "TidewaterAudio/ASR/Parakeet/SlidingWindow/TDT/TimedToken.hpp"
#include "TidewaterAudio/Shared/AppLogger.hpp"
#include "TidewaterAudio/Shared/AudioSampleSource.hpp"
#include "TidewaterAudio/Shared/Language.hpp"

namespace tidewater {

class AsrManager;

// Transcribes audio longer than one model window in overlapping chunks and
// stitches the chunk tokens into one transcript.
class ChunkProcessor {
public:
    struct Layout {
        std::int64_t chunkSamples;
        std::int64_t strideSamples;
        std::int64_t melContextSamples;
        std::int64_t warmupPrefixSamples;
    };
    using Vocabulary = std::map<std::int64_t, std::string>;

    ChunkProcessor(std::shared_ptr<const AudioSampleSource> sampleSource, std::int64_t totalSamples,
                   double overlapSeconds = 2.0, std::int64_t melContextSamples = 1280,
                   std::int64_t noMelWarmupPrefixFrames = 0);

    std::int64_t totalSamples() const { return totalSamples_; }

    // The whole chunked transcription on the manager and its worker clones;
    // the first error of any chunk stops the run and is rethrown once every
    // chunk task has ended.
    ASRResult process(AsrManager& manager, std::chrono::steady_clock::time_point startTime,
                      const std::function<void(double)>& progressHandler, std::optional<Language> language,
                      std::stop_token stop = {}) const;
    double overlapSeconds() const { return overlapSeconds_; }

    // The alternative long-audio path: probes three chunk plans on the first
    // chunks and decodes the rest with the one that wins.
    ASRResult processWithDualDecodeArbitration(AsrManager& manager, AsrManager& worker, std::int64_t decoderLayers,
                                               std::int64_t maxModelSamples,
                                               std::chrono::steady_clock::time_point startTime,
                                               const std::function<void(double)>& progressHandler,
                                               std::optional<Language> language, std::stop_token stop = {}) const;

    struct ProbeTotals {
        std::int64_t count = 0;
        float confidenceSum = 0;
    };
    struct Arbitration {
        char choice;
        float meanA, meanB, meanC;
        float ratioB, ratioC;
        float agreement;
    };
    // Chooses plan A, B or C from the probe; `probesA` and `probesC` are the
    // per-chunk token lists of plans A and C.
    Arbitration arbitrate(const ProbeTotals& a, const ProbeTotals& b, const ProbeTotals& c,
                          const std::vector<std::vector<TimedToken>>& probesA,
                          const std::vector<std::vector<TimedToken>>& probesC) const;
    static std::string probeLogLine(const ProbeTotals& a, const ProbeTotals& b, const ProbeTotals& c,
                                    const Arbitration& arbitration);

    // Chunk plan.
    Layout chunkLayout(bool melChunkContext, std::optional<AsrModelVersion> modelVersion) const;
    std::vector<ChunkStartDecision> regularChunkStarts(std::int64_t strideSamples) const;
    // Moves chunk starts onto quiet moments near the regular grid; throws
    // the sample source's read errors.
    std::vector<ChunkStartDecision> silenceAlignedChunkStarts(std::int64_t chunkSamples, std::int64_t strideSamples,
                                                              bool canUseWarmupPrefix) const;

    // Seam token sets, from the vocabulary.
    static bool isSpliceSafePiece(const std::string& piece);
    static std::optional<std::set<std::int64_t>> spliceSafeTokenIds(const Vocabulary& vocabulary);
    static std::optional<std::map<std::int64_t, std::int64_t>> caseVariantCanonicalIds(const Vocabulary& vocabulary);

    // Merging of neighbouring chunk outputs.
    std::vector<TimedToken> mergeChunks(const std::vector<TimedToken>& left, const std::vector<TimedToken>& right,
                                        const std::optional<std::set<std::int64_t>>& spliceSafeTokenIds,
                                        const std::optional<std::map<std::int64_t, std::int64_t>>& caseVariantIds) const;
    std::vector<TimedToken> collapseSeamWordDuplicates(const std::vector<TimedToken>& tokens,
                                                       const Vocabulary& vocabulary) const;

private:
    struct IndexedToken {
        std::int64_t index;
        TimedToken token;
        double start;
        double end;
    };
    using SafeIds = std::optional<std::set<std::int64_t>>;

    std::int64_t strideSamples(std::int64_t chunkSamples) const;
    ASRResult assemble(AsrManager& manager, std::vector<std::vector<TimedToken>> outputs,
                       std::chrono::steady_clock::time_point startTime) const;
    float frameEnergy(std::int64_t candidate) const;
    bool shouldUseWarmupPrefix(std::int64_t at) const;
    float boundaryEnergyScore(std::int64_t centre, std::int64_t halfWindowSamples) const;
    float meanSquare(std::int64_t from, std::int64_t to) const;

    std::vector<TimedToken> mergeUsingMatches(const std::vector<std::pair<std::size_t, std::size_t>>& matches,
                                              const std::vector<IndexedToken>& overlapLeft,
                                              const std::vector<IndexedToken>& overlapRight,
                                              const std::vector<TimedToken>& left, const std::vector<TimedToken>& right,
                                              const SafeIds& spliceSafeTokenIds) const;
    static std::vector<TimedToken> mergeByMidpoint(const std::vector<TimedToken>& left,
                                                   const std::vector<TimedToken>& right, double leftEndTime,
                                                   double rightStartTime, double frameDuration,
                                                   const SafeIds& spliceSafeTokenIds);

    std::shared_ptr<const AudioSampleSource> sampleSource_;
    std::int64_t totalSamples_;
    AppLogger logger_{"ChunkProcessor"};
    double overlapSeconds_;
    std::int64_t melContextSamples_;
    std::int64_t noMelWarmupPrefixFrames_;
};

}  // namespace tidewater
