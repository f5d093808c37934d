#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "Platform/CoreML/MLModelConfiguration.hpp"
#include "TidewaterAudio/Diarizer/Core/ChunkEmbedding.hpp"
#include "TidewaterAudio/Diarizer/Core/DiarizationResult.hpp"
#include "TidewaterAudio/Diarizer/Offline/Core/OfflineDiarizerConfig.hpp"
#include "TidewaterAudio/Diarizer/Offline/Core/OfflineDiarizerModels.hpp"
#include "TidewaterAudio/Diarizer/Offline/Core/SegmentationOutput.hpp"
#include "TidewaterAudio/Diarizer/Offline/Core/TimedEmbedding.hpp"
#include "TidewaterAudio/Diarizer/Offline/Core/VBxOutput.hpp"
#include "TidewaterAudio/Shared/AppLogger.hpp"
#include "TidewaterAudio/Shared/AudioSampleSource.hpp"
#include "TidewaterAudio/Shared/Download/HubSession.hpp"

namespace tidewater {

// Who spoke when in one whole recording: segmentation and embedding side by
// side, PLDA, agglomerative clustering, VBx, centroids and reconstruction.
// It loads its models once and keeps them for every later run, so a caller
// that keeps the manager pays the load only once.
class OfflineDiarizerManager {
public:
    // (windows segmented so far, estimated total); called on a worker thread.
    using ProgressCallback = std::function<void(std::int64_t, std::int64_t)>;
    using Vectors = std::vector<std::vector<double>>;

    explicit OfflineDiarizerManager(OfflineDiarizerConfig config = OfflineDiarizerConfig::defaultConfig());

    // Installs loaded models without warming them.
    void initialize(OfflineDiarizerModels models);
    // Loads (downloading when needed) and warms the models. A failed first
    // load is repaired at most once per call: one purge of the cache and one
    // more load, none in offline mode, on cancellation or when a download
    // cannot mend the failure; a forced re-download is that one purge.
    void prepareModels(const std::optional<std::filesystem::path>& directory = std::nullopt,
                       const std::optional<platform::coreml::MLModelConfiguration>& configuration = std::nullopt,
                       bool forceRedownload = false, const HubSession* session = nullptr, std::stop_token stop = {});
    bool isPrepared() const;

    // A stop request reaches both stages promptly and ends the call with
    // CancelledError; the file's temporary samples are removed in every case.
    DiarizationResult process(const std::filesystem::path& fileURL, const ProgressCallback& progressCallback = {},
                              std::stop_token stop = {});
    // Samples already mono at the configured rate.
    DiarizationResult process(std::vector<float> audio, const ProgressCallback& progressCallback = {},
                              std::stop_token stop = {});
    DiarizationResult process(const AudioSampleSource& audioSource, double audioLoadingSeconds,
                              const ProgressCallback& progressCallback = {}, std::stop_token stop = {});

    const OfflineDiarizerConfig& config() const { return config_; }

    // The steps between VBx and reconstruction, pure functions of their input.
    static std::vector<std::size_t> selectTrainingEmbeddings(const std::vector<TimedEmbedding>& timedEmbeddings);
    static Vectors computeCentroids(const Vectors& trainingEmbeddings, const VBxOutput& vbxOutput,
                                    const std::vector<std::int64_t>& initialClusters);
    static Vectors computeCentroidsFromClusters(const Vectors& embeddings, const std::vector<std::int64_t>& clusters);
    static Vectors computeFallbackCentroids(const Vectors& embeddings);
    static std::vector<std::int64_t> assignEmbeddings(const Vectors& embeddingFeatures, const Vectors& centroids);
    static std::vector<std::vector<std::int64_t>> buildChunkAssignments(const SegmentationOutput& segmentation,
                                                                        const std::vector<TimedEmbedding>& timedEmbeddings,
                                                                        const std::vector<std::int64_t>& assignments,
                                                                        std::int64_t clusterCount);
    static std::vector<ChunkEmbedding> buildPublicChunkEmbeddings(const std::vector<TimedEmbedding>& timedEmbeddings,
                                                                  const std::vector<std::int64_t>& assignments,
                                                                  const AppLogger& logger);
    // Throws exportFailed for a value that is not finite or a file that cannot be written.
    void exportEmbeddings(const std::vector<TimedEmbedding>& embeddings, const std::vector<std::int64_t>& assignments,
                          const std::string& path) const;

private:
    struct StageResults;
    std::optional<OfflineDiarizerModels> currentModels() const;
    void install(OfflineDiarizerModels models);
    void prewarmModelsIfNeeded(const OfflineDiarizerModels& models) const;
    void prewarmSegmentationModel(const OfflineDiarizerModels& models) const;
    void prewarmEmbeddingStack(const OfflineDiarizerModels& models) const;
    static void purgeDiarizerRepo(const std::filesystem::path& base);
    OfflineDiarizerModels loadWithOneRepair(const std::filesystem::path& base,
                                            const std::optional<platform::coreml::MLModelConfiguration>& configuration,
                                            bool forceRedownload, const HubSession* session,
                                            std::stop_token stop, std::string& completion) const;
    StageResults runStages(const OfflineDiarizerModels& models, const AudioSampleSource& audioSource,
                           const ProgressCallback& progressCallback, std::stop_token stop) const;
    DiarizationResult cluster(const OfflineDiarizerModels& models, const AudioSampleSource& audioSource,
                              StageResults& stages, double audioLoadingSeconds, std::chrono::steady_clock::time_point started) const;

    AppLogger logger_{"OfflineDiarizer"};
    OfflineDiarizerConfig config_;
    mutable std::mutex modelsLock_;
    std::optional<OfflineDiarizerModels> models_;
};

}  // namespace tidewater
