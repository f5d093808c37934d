#include <chrono>
#include <cstring>

#include <fmt/format.h>

#include "Platform/Errors/ErrorText.hpp"
#include "TidewaterAudio/Diarizer/Core/ZeroCopyDiarizerFeatureProvider.hpp"
#include "TidewaterAudio/Diarizer/Offline/Core/OfflineDiarizerManager.hpp"
#include "TidewaterAudio/Diarizer/Offline/Extraction/OfflineEmbeddingExtractor.hpp"
#include "TidewaterAudio/Shared/Download/HFClient.hpp"
#include "TidewaterAudio/Shared/Download/ModelHub.hpp"
#include "TidewaterAudio/Shared/Download/RetryPolicy.hpp"

namespace tidewater {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

}  // namespace

void OfflineDiarizerManager::initialize(OfflineDiarizerModels models) {
    install(std::move(models));
    logger_.info("Offline diarizer models initialized");
}

void OfflineDiarizerManager::prepareModels(const std::optional<fs::path>& directory,
                                           const std::optional<platform::coreml::MLModelConfiguration>& configuration,
                                           bool forceRedownload, const HubSession* session, std::stop_token stop) {
    if (!forceRedownload && isPrepared()) {
        logger_.debug("Offline diarizer models already prepared; skipping load");
        return;
    }
    const fs::path base = directory.value_or(OfflineDiarizerModels::defaultModelsDirectory()).lexically_normal();
    if (forceRedownload) {
        try {
            purgeDiarizerRepo(base);
        } catch (const std::exception& error) {
            logger_.warning(std::string("Failed to purge diarizer cache during forced reload: ") + error.what());
        }
    }
    std::string completion;
    OfflineDiarizerModels models = loadWithOneRepair(base, configuration, forceRedownload, session, stop, completion);
    install(models);
    logger_.info("Offline diarizer models initialized");
    prewarmModelsIfNeeded(models);
    logger_.info(completion);
}

OfflineDiarizerModels OfflineDiarizerManager::loadWithOneRepair(
    const fs::path& base, const std::optional<platform::coreml::MLModelConfiguration>& configuration,
    bool forceRedownload, const HubSession* session, std::stop_token stop, std::string& completion) const {
    try {
        OfflineDiarizerModels models = OfflineDiarizerModels::load(base, configuration, {}, session, stop);
        completion = "Offline diarizer models loaded from " + base.string();
        return models;
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        const std::string description = platform::errorText(error);
        logger_.error("Initial offline diarizer model load failed: " + description);
        if (HFClient::offlineMode()) {
            logger_.warning("Offline mode: load failed and re-download blocked. " + description);
            throw;
        }
        if (RetryPolicy::isCancellation(error)) {
            logger_.info("Load cancelled; preserving model cache. " + description);
            throw;
        }
        // One repair per preparation: a forced re-download already purged,
        // and a failure no download mends keeps the cache as it is.
        if (forceRedownload || !ModelHub::freshDownloadCanMend(error)) throw;
    }
    logger_.info("Attempting fallback download and compilation");
    try {
        purgeDiarizerRepo(base);
    } catch (const std::exception& error) {
        logger_.warning(std::string("Failed to remove cached diarizer repo before fallback: ") + error.what());
    }
    try {
        OfflineDiarizerModels models = OfflineDiarizerModels::load(base, configuration, {}, session, stop);
        completion = fmt::format("Fallback download + compile completed in {:.2f}s at {}", models.compilationDuration,
                                 base.string());
        return models;
    } catch (...) {
        logger_.error("Fallback offline diarizer model load failed: " + platform::errorText(std::current_exception()));
        throw;
    }
}

void OfflineDiarizerManager::purgeDiarizerRepo(const fs::path& base) {
    const fs::path folder = OfflineDiarizerModels::repositoryFolder(base);
    std::error_code missing;
    if (!fs::exists(fs::symlink_status(folder, missing))) return;
    fs::remove_all(folder);
}

void OfflineDiarizerManager::prewarmModelsIfNeeded(const OfflineDiarizerModels& models) const {
    prewarmSegmentationModel(models);
    prewarmEmbeddingStack(models);
}

void OfflineDiarizerManager::prewarmSegmentationModel(const OfflineDiarizerModels& models) const {
    const auto started = Clock::now();
    try {
        const std::int64_t samples = config_.samplesPerWindow();
        platform::coreml::MLMultiArray audio({1, 1, samples}, platform::coreml::MLMultiArrayDataType::float32);
        std::memset(audio.dataPointer(), 0, static_cast<std::size_t>(samples) * sizeof(float));
        const ZeroCopyDiarizerFeatureProvider input({{"audio", platform::coreml::MLFeatureValue(audio)}});
        prefetchToNeuralEngine(audio);
        (void)models.segmentationModel->prediction(input);
        logger_.debug(fmt::format("Segmentation model prewarmed in {:.3f}s", secondsSince(started)));
    } catch (...) {
        logger_.debug("Segmentation prewarm skipped: " + platform::errorText(std::current_exception()));
    }
}

void OfflineDiarizerManager::prewarmEmbeddingStack(const OfflineDiarizerModels& models) const {
    const auto started = Clock::now();
    try {
        const OfflineEmbeddingExtractor extractor(models.fbankModel, models.embeddingModel,
                                                  PLDATransform(models.pldaRhoModel, models.pldaPsi), config_);
        SegmentationOutput dummy;
        dummy.logProbs = {{{0.0f}}};
        dummy.speakerWeights = {{{1.0f}}};
        dummy.numChunks = 1;
        dummy.numFrames = 1;
        dummy.numSpeakers = 1;
        dummy.chunkOffsets = {0.0};
        dummy.frameDuration = std::max(config_.segmentation.windowDurationSeconds, 0.001);
        (void)extractor.extractEmbeddings(std::vector<float>(static_cast<std::size_t>(config_.samplesPerWindow()), 0.0f),
                                          dummy);
        logger_.debug(fmt::format("Embedding stack prewarmed in {:.3f}s", secondsSince(started)));
    } catch (...) {
        logger_.debug("Embedding prewarm skipped: " + platform::errorText(std::current_exception()));
    }
}

}  // namespace tidewater
