#include "TidewaterAudio/Diarizer/Offline/Core/OfflineDiarizerManager.hpp"

#include <cmath>
#include <exception>
#include <thread>

#include <fmt/format.h>

#include "TidewaterAudio/Diarizer/Clustering/AHCClustering.hpp"
#include "TidewaterAudio/Diarizer/Clustering/SpeakerCountConstraints.hpp"
#include "TidewaterAudio/Diarizer/Offline/Clustering/VBxClustering.hpp"
#include "TidewaterAudio/Diarizer/Offline/Core/OfflineDiarizationError.hpp"
#include "TidewaterAudio/Diarizer/Offline/Core/SegmentationChunkStream.hpp"
#include "TidewaterAudio/Diarizer/Offline/Extraction/OfflineEmbeddingExtractor.hpp"
#include "TidewaterAudio/Diarizer/Offline/Segmentation/OfflineSegmentationProcessor.hpp"
#include "TidewaterAudio/Diarizer/Offline/Utils/OfflineReconstruction.hpp"
#include "TidewaterAudio/Shared/ArrayAudioSampleSource.hpp"
#include "TidewaterAudio/Shared/AudioSourceFactory.hpp"
#include "TidewaterAudio/Shared/FloatText.hpp"

namespace tidewater {
namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

Signposter diarizationSignposter() { return Signposter("com.tidewateraudio.diarization", Signposter::pointsOfInterest); }

std::string histogramText(const std::vector<std::int64_t>& assignments) {
    std::map<std::int64_t, std::int64_t> counts;
    for (const std::int64_t cluster : assignments) ++counts[cluster];
    std::vector<std::string> entries;
    for (const auto& [cluster, count] : counts) entries.push_back(fmt::format("{}: {}", cluster, count));
    return fmt::format("[{}]", fmt::join(entries, ", "));
}

}  // namespace

struct OfflineDiarizerManager::StageResults {
    SegmentationOutput segmentation;
    double segmentationSeconds = 0;
    std::vector<TimedEmbedding> embeddings;
    double embeddingSeconds = 0;
};

OfflineDiarizerManager::OfflineDiarizerManager(OfflineDiarizerConfig config) : config_(std::move(config)) {}

std::optional<OfflineDiarizerModels> OfflineDiarizerManager::currentModels() const {
    std::lock_guard guard(modelsLock_);
    return models_;
}

bool OfflineDiarizerManager::isPrepared() const { return currentModels().has_value(); }

void OfflineDiarizerManager::install(OfflineDiarizerModels models) {
    std::lock_guard guard(modelsLock_);
    models_ = std::move(models);
}

DiarizationResult OfflineDiarizerManager::process(const std::filesystem::path& fileURL,
                                                  const ProgressCallback& progressCallback, std::stop_token stop) {
    const AudioSourceFactory factory;
    auto [source, loadingSeconds] =
        factory.makeDiskBackedSource(fileURL, static_cast<int>(config_.segmentation.sampleRate));
    try {
        DiarizationResult result = process(source, loadingSeconds, progressCallback, stop);
        source.cleanup();
        return result;
    } catch (...) {
        source.cleanup();
        throw;
    }
}

DiarizationResult OfflineDiarizerManager::process(std::vector<float> audio, const ProgressCallback& progressCallback,
                                                  std::stop_token stop) {
    const ArrayAudioSampleSource source(std::move(audio));
    return process(source, 0, progressCallback, stop);
}

DiarizationResult OfflineDiarizerManager::process(const AudioSampleSource& audioSource, double audioLoadingSeconds,
                                                  const ProgressCallback& progressCallback, std::stop_token stop) {
    config_.validate();
    if (!isPrepared()) prepareModels(std::nullopt, std::nullopt, false, nullptr, stop);
    const std::optional<OfflineDiarizerModels> models = currentModels();
    if (!models) throw OfflineDiarizationError::modelNotLoaded("offline-diarizer");
    const auto started = Clock::now();
    StageResults stages = runStages(*models, audioSource, progressCallback, stop);
    logger_.debug("Segmentation completed in " + shortestText(stages.segmentationSeconds) + "s (async)");
    logger_.debug("Embedding extraction produced " + std::to_string(stages.embeddings.size()) + " vectors in " +
                  shortestText(stages.embeddingSeconds) + "s (async)");
    return cluster(*models, audioSource, stages, audioLoadingSeconds, started);
}

OfflineDiarizerManager::StageResults OfflineDiarizerManager::runStages(const OfflineDiarizerModels& models,
                                                                       const AudioSampleSource& audioSource,
                                                                       const ProgressCallback& progressCallback,
                                                                       std::stop_token stop) const {
    const std::int64_t step = config_.samplesPerStep();
    const std::int64_t estimated = std::max<std::int64_t>(1, (audioSource.sampleCount() + step - 1) / step);
    SegmentationChunkStream stream;
    StageResults results;
    std::exception_ptr segmentationError, embeddingError;
    // The caller's stop request reaches both stages, so a paused episode
    // stops diarizing instead of running to the end of the audio.
    std::stop_source stages;
    const std::stop_callback forward(stop, [&stages] { stages.request_stop(); });
    {
        std::jthread segmentation([&] {
            try {
                const OfflineSegmentationProcessor processor;
                const auto begun = Clock::now();
                const auto handler = [&](const SegmentationChunk& chunk) {
                    if (progressCallback) progressCallback(chunk.chunkIndex + 1, estimated);
                    return stream.yield(chunk) == SegmentationChunkStream::YieldResult::enqueued
                               ? SegmentationChunkContinuation::proceed
                               : SegmentationChunkContinuation::stop;
                };
                results.segmentation = processor.process(audioSource, *models.segmentationModel, config_, handler,
                                                         stages.get_token());
                results.segmentationSeconds = secondsSince(begun);
                stream.finish();
            } catch (...) {
                segmentationError = std::current_exception();
                stream.finish(segmentationError);
            }
        });
        std::jthread embedding([&] {
            try {
                const OfflineEmbeddingExtractor extractor(models.fbankModel, models.embeddingModel,
                                                          PLDATransform(models.pldaRhoModel, models.pldaPsi), config_);
                const auto begun = Clock::now();
                results.embeddings = extractor.extractEmbeddings(audioSource, stream, stages.get_token());
                results.embeddingSeconds = secondsSince(begun);
            } catch (...) {
                embeddingError = std::current_exception();
                // Segmentation then stops handing out chunks and runs to its end.
                stream.finish(embeddingError);
            }
        });
    }
    if (segmentationError) std::rethrow_exception(segmentationError);
    if (embeddingError) std::rethrow_exception(embeddingError);
    return results;
}

DiarizationResult OfflineDiarizerManager::cluster(const OfflineDiarizerModels& models,
                                                  const AudioSampleSource& audioSource, StageResults& stages,
                                                  double audioLoadingSeconds, Clock::time_point started) const {
    const PLDATransform plda(models.pldaRhoModel, models.pldaPsi);
    const std::vector<TimedEmbedding>& embeddings = stages.embeddings;
    if (embeddings.empty()) throw OfflineDiarizationError::noSpeechDetected();
    Vectors features;
    Vectors rho;
    for (const TimedEmbedding& embedding : embeddings) {
        features.emplace_back(embedding.embedding256.begin(), embedding.embedding256.end());
        rho.push_back(embedding.rho128);
    }
    const auto clusteringStarted = Clock::now();
    const std::vector<std::size_t> training = selectTrainingEmbeddings(embeddings);
    Vectors trainingFeatures, trainingRho;
    for (const std::size_t index : training) {
        trainingFeatures.push_back(features[index]);
        trainingRho.push_back(rho[index]);
    }
    logger_.debug("Clustering will use " + std::to_string(training.size()) + "/" + std::to_string(embeddings.size()) +
                  " embeddings (NaN filtered)");
    std::vector<std::int64_t> initial;
    if (trainingFeatures.size() >= 2) {
        initial = AHCClustering(AppLogger("OfflineAHC"), diarizationSignposter())
                      .cluster(trainingFeatures, config_.clustering.threshold);
    } else if (trainingFeatures.size() == 1) {
        initial = {0};
    }
    VBxOutput vbx;
    if (!trainingRho.empty() && !initial.empty()) {
        const auto& c = config_.clustering;
        std::optional<SpeakerCountConstraints> constraints;
        if (c.numSpeakers || c.minSpeakers || c.maxSpeakers) {
            constraints = SpeakerCountConstraints::resolve(static_cast<std::int64_t>(trainingFeatures.size()),
                                                           c.numSpeakers, c.minSpeakers, c.maxSpeakers);
        }
        vbx = VBxClustering(config_, plda).refineWithConstraints(trainingRho, trainingFeatures, initial, constraints);
    } else {
        vbx.hardClusters = {initial};
        vbx.numClusters = initial.empty() ? 0 : *std::max_element(initial.begin(), initial.end()) + 1;
    }
    Vectors centroids = computeCentroids(trainingFeatures, vbx, initial);
    if (centroids.empty()) centroids = computeFallbackCentroids(features);
    const std::vector<std::int64_t> assignments = assignEmbeddings(features, centroids);
    const auto chunkAssignments = buildChunkAssignments(stages.segmentation, embeddings, assignments,
                                                        static_cast<std::int64_t>(centroids.size()));
    const double clusteringSeconds = secondsSince(clusteringStarted);
    if (!assignments.empty()) {
        logger_.debug("Clustering completed in " + shortestText(clusteringSeconds) + "s with " +
                      std::to_string(centroids.size()) + " centroids (assignment histogram: " +
                      histogramText(assignments) + ")");
    } else {
        logger_.debug("Clustering completed in " + shortestText(clusteringSeconds) + "s with no assignments");
    }

    OfflineReconstruction::SpanEmbedder spanEmbedder;
    std::shared_ptr<OfflineEmbeddingExtractor> spanExtractor;
    if (config_.zeroVoteReembed.enabled && !centroids.empty()) {
        spanExtractor = std::make_shared<OfflineEmbeddingExtractor>(models.fbankModel, models.embeddingModel, plda, config_);
        spanEmbedder = [spanExtractor, &audioSource](double start, double end) -> std::optional<std::vector<float>> {
            try {
                return spanExtractor->embedSpan(audioSource, start, end);
            } catch (const std::exception&) {
                return std::nullopt;
            }
        };
    }
    const OfflineReconstruction reconstruction(config_, AppLogger("OfflineReconstruction"));
    std::vector<TimedSpeakerSegment> segments =
        reconstruction.buildSegments(stages.segmentation, chunkAssignments, centroids, spanEmbedder);
    auto speakerDatabase = OfflineReconstruction::buildSpeakerDatabase(segments);
    if (config_.exportSettings.embeddingsPath) exportEmbeddings(embeddings, assignments, *config_.exportSettings.embeddingsPath);

    DiarizationResult result;
    result.segments = std::move(segments);
    result.speakerDatabase = std::move(speakerDatabase);
    if (config_.exposeChunkEmbeddings) result.chunkEmbeddings = buildPublicChunkEmbeddings(embeddings, assignments, logger_);
    const double total = secondsSince(started);
    double post = total - stages.segmentationSeconds - stages.embeddingSeconds - clusteringSeconds;
    if (!(post >= 0)) post = 0;
    result.timings = PipelineTimings(models.compilationDuration, audioLoadingSeconds, stages.segmentationSeconds,
                                     stages.embeddingSeconds, clusteringSeconds, post);
    return result;
}

}  // namespace tidewater
