#include <filesystem>
#include <map>

#include "TidewaterAudio/ASR/Parakeet/SlidingWindow/TDT/AsrModels.hpp"
#include "TidewaterAudio/Shared/AppLogger.hpp"
#include "TidewaterAudio/Shared/Download/ModelHub.hpp"

namespace tidewater {
namespace {

namespace fs = std::filesystem;
using platform::coreml::MLComputeUnits;
using platform::coreml::MLModelConfiguration;

const AppLogger& logger() {
    static const AppLogger instance("AsrModels");
    return instance;
}

// One bundle through the hub; nothing when the hub's answer lacks it.
std::shared_ptr<PredictionModel> loadThroughHub(Repo repo, const fs::path& root, const std::string& name,
                                                MLComputeUnits units, const std::optional<std::string>& variant,
                                                const DownloadProgressHandler& progressHandler) {
    ModelHub::Models models = ModelHub::loadModels(repo, {name}, root, units, variant, progressHandler);
    const auto found = models.find(name);
    if (found == models.end() || !found->second) return nullptr;
    return std::make_shared<CoreMLPredictionModel>(found->second);
}

std::shared_ptr<PredictionModel> localCtcHead(const fs::path& root, const MLModelConfiguration& configuration) {
    const fs::path path = root / Repo(Repo::parakeetTdtCtc110m).folderName() / "CtcHead.mlmodelc";
    if (!fs::exists(path)) return nullptr;
    MLModelConfiguration fresh;
    fresh.computeUnits = configuration.computeUnits;
    try {
        auto model = CoreMLPredictionModel::load(path, fresh);
        logger().info("[Beta] Loaded CTC head model from local directory");
        return model;
    } catch (const std::exception&) {
        logger().warning("CTC head model found but failed to load: " + path.string());
        return nullptr;
    }
}

// The head is an extra: any failure, the hub's repair attempt included, leaves it out.
std::shared_ptr<PredictionModel> optionalCtcHead(const fs::path& root, const MLModelConfiguration& configuration,
                                         const DownloadProgressHandler& progressHandler) {
    if (auto local = localCtcHead(root, configuration)) return local;
    try {
        auto model = loadThroughHub(Repo::parakeetCtc110m, root, "CtcHead.mlmodelc", configuration.computeUnits,
                                    std::nullopt, progressHandler);
        if (model) logger().info("[Beta] Loaded CTC head model from HF repo");
        return model;
    } catch (const std::exception& error) {
        logger().warning(std::string("CTC head model not available: ") + error.what());
        return nullptr;
    }
}

}  // namespace

AsrModels AsrModels::load(const fs::path& folder, const std::optional<MLModelConfiguration>& configuration,
                          AsrModelVersion version, ParakeetEncoderPrecision encoderPrecision,
                          const std::optional<MLComputeUnits>& encoderComputeUnits,
                          const DownloadProgressHandler& progressHandler) {
    logger().info("Loading ASR models from: " + folder.string());
    const MLModelConfiguration chosen = configuration.value_or(defaultConfiguration());
    const fs::path root = folder.parent_path();
    const Repo repo = AsrModelVersions::repo(version);
    const auto variant = hubVariant(version, encoderPrecision);
    const FileSet files = fileSet(version, encoderPrecision);

    std::vector<std::pair<std::string, MLComputeUnits>> frontEnd;
    if (version == AsrModelVersion::tdtCtc110m) {
        frontEnd.emplace_back(files.preprocessor, chosen.computeUnits);
    } else {
        frontEnd.emplace_back(files.preprocessor, MLComputeUnits::cpuOnly);
        frontEnd.emplace_back(*files.encoder, encoderComputeUnits.value_or(chosen.computeUnits));
    }
    std::map<std::string, std::shared_ptr<PredictionModel>> kept;
    for (const auto& [name, units] : frontEnd) {
        if (auto model = loadThroughHub(repo, root, name, units, variant, progressHandler)) {
            kept[name] = model;
            logger().info("Loaded " + name + " with compute units: " + platform::coreml::computeUnitsName(units));
        }
    }

    AsrModels models;
    models.preprocessor = kept[files.preprocessor];
    if (!models.preprocessor) throw AsrModelsError::loadingFailed("Failed to load preprocessor model");
    if (files.encoder) {
        models.encoder = kept[*files.encoder];
        if (!models.encoder)
            throw AsrModelsError::loadingFailed("Failed to load encoder model (required for split frontend)");
    }
    models.decoder = loadThroughHub(repo, root, files.decoder, chosen.computeUnits, variant, progressHandler);
    if (!models.decoder) throw AsrModelsError::loadingFailed("Failed to load decoder model");
    models.joint = loadThroughHub(repo, root, files.joint, chosen.computeUnits, variant, progressHandler);
    if (!models.joint) {
        const std::string hint = version == AsrModelVersion::v3
                                     ? " (required for v3; delete the models directory to force a fresh download)"
                                     : "";
        throw AsrModelsError::loadingFailed("Failed to load joint model " + files.joint + hint);
    }
    logger().info("Loaded " + files.joint);
    if (version == AsrModelVersion::tdtCtc110m) models.ctcHead = optionalCtcHead(root, chosen, progressHandler);
    models.vocabulary = loadVocabulary(folder, version);
    models.configuration = chosen;
    models.version = version;
    logger().info("Successfully loaded all ASR models with optimized compute units");
    return models;
}

AsrModels AsrModels::downloadAndLoad(const std::optional<fs::path>& target,
                                     const std::optional<MLModelConfiguration>& configuration,
                                     AsrModelVersion version, ParakeetEncoderPrecision encoderPrecision,
                                     const std::optional<MLComputeUnits>& encoderComputeUnits,
                                     const DownloadProgressHandler& progressHandler) {
    const fs::path folder = download(target, false, version, encoderPrecision, progressHandler);
    return load(folder, configuration, version, encoderPrecision, encoderComputeUnits, progressHandler);
}

AsrModels AsrModels::loadFromCache(const std::optional<MLModelConfiguration>& configuration, AsrModelVersion version,
                                   const std::optional<MLComputeUnits>& encoderComputeUnits,
                                   const DownloadProgressHandler& progressHandler) {
    return load(defaultCacheDirectory(version), configuration, version, ParakeetEncoderPrecision::int8,
                encoderComputeUnits, progressHandler);
}

AsrModels AsrModels::loadWithAutoRecovery(const std::optional<fs::path>& folder,
                                          const std::optional<MLModelConfiguration>& configuration,
                                          const std::optional<MLComputeUnits>& encoderComputeUnits,
                                          const DownloadProgressHandler& progressHandler) {
    return load(folder.value_or(defaultCacheDirectory(AsrModelVersion::v3)), configuration, AsrModelVersion::v3,
                ParakeetEncoderPrecision::int8, encoderComputeUnits, progressHandler);
}

bool AsrModels::isModelValid(AsrModelVersion version, ParakeetEncoderPrecision encoderPrecision) {
    const fs::path folder = defaultCacheDirectory(version);
    if (!modelsExist(folder, version, encoderPrecision)) {
        logger().info("Model validation failed: model files not found");
        return false;
    }
    const fs::path where = versionFolder(folder, version);
    MLModelConfiguration configuration;
    configuration.computeUnits = MLComputeUnits::cpuOnly;
    const FileSet files = fileSet(version, encoderPrecision);
    std::vector<std::pair<std::string, std::string>> labelled{{"Preprocessor", files.preprocessor}};
    if (files.encoder) labelled.emplace_back("Encoder", *files.encoder);
    labelled.emplace_back("Decoder", files.decoder);
    labelled.emplace_back("Joint", files.joint);
    for (const auto& [label, name] : labelled) {
        try {
            CoreMLPredictionModel::load(where / name, configuration);
        } catch (const std::exception& error) {
            logger().error("Model validation failed: " + label + " - " + error.what());
            return false;
        }
    }
    return true;
}

}  // namespace tidewater
