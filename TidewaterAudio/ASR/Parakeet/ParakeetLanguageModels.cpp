#include "TidewaterAudio/ASR/Parakeet/ParakeetLanguageModels.hpp"

#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Files/ContainedPath.hpp"
#include "Platform/Files/FileIO.hpp"
#include "TidewaterAudio/ASR/Parakeet/SlidingWindow/TDT/AsrModels.hpp"
#include "TidewaterAudio/Shared/AppLogger.hpp"
#include "TidewaterAudio/Shared/Download/ModelHub.hpp"
#include "TidewaterAudio/Shared/MLModelConfigurationUtils.hpp"

namespace tidewater {
namespace {

namespace fs = std::filesystem;
using platform::coreml::MLComputeUnits;
using platform::coreml::MLModelConfiguration;

std::vector<std::string> loadList(const ParakeetLanguageModelConfig& family, bool useInt8Encoder) {
    std::vector<std::string> names{family.preprocessorFile, ParakeetLanguageModels::chosenEncoder(family, useInt8Encoder),
                                   family.decoderFile};
    if (family.jointFile) names.push_back(*family.jointFile);
    return names;
}

std::vector<std::string> downloadList(const ParakeetLanguageModelConfig& family, bool useInt8Encoder,
                                      bool downloadBothEncoders) {
    std::vector<std::string> names{family.preprocessorFile, family.decoderFile};
    if (family.supportsEncoderChoice) {
        names.push_back(ParakeetLanguageModels::chosenEncoder(family, useInt8Encoder));
        if (downloadBothEncoders && family.fp32EncoderFile)
            names.push_back(useInt8Encoder ? *family.fp32EncoderFile : family.encoderFile);
    } else {
        names.push_back(family.encoderFile);
    }
    if (family.jointFile) names.push_back(*family.jointFile);
    return names;
}

std::string encoderLabel(const ParakeetLanguageModelConfig& family, bool useInt8Encoder) {
    if (!family.supportsEncoderChoice) return "default";
    return useInt8Encoder ? "int8" : "fp32";
}

std::shared_ptr<platform::coreml::MLModel> taken(const ModelHub::Models& models, const std::string& name) {
    const auto found = models.find(name);
    return found == models.end() ? nullptr : found->second;
}

}  // namespace

MLModelConfiguration ParakeetLanguageModels::defaultConfiguration() { return AsrModels::defaultConfiguration(); }

fs::path ParakeetLanguageModels::defaultCacheDirectory(const ParakeetLanguageModelConfig& family) {
    return MLModelConfigurationUtils::defaultModelsDirectory(family.repo);
}

std::string ParakeetLanguageModels::chosenEncoder(const ParakeetLanguageModelConfig& family, bool useInt8Encoder) {
    if (family.supportsEncoderChoice && !useInt8Encoder) return family.fp32EncoderFile.value_or(family.encoderFile);
    return family.encoderFile;
}

bool ParakeetLanguageModels::modelsExist(const ParakeetLanguageModelConfig& family, const fs::path& folder) {
    const auto present = [&](const std::string& name) { return fs::exists(folder / name); };
    if (!present(family.preprocessorFile) || !present(family.decoderFile)) return false;
    if (family.supportsEncoderChoice && family.fp32EncoderFile) {
        if (!present(family.encoderFile) && !present(*family.fp32EncoderFile)) return false;
    } else if (!present(family.encoderFile)) {
        return false;
    }
    if (family.jointFile && !present(*family.jointFile)) return false;
    return present(family.vocabularyFile);
}

fs::path ParakeetLanguageModels::download(const ParakeetLanguageModelConfig& family,
                                          const std::optional<fs::path>& target, bool useInt8Encoder,
                                          bool downloadBothEncoders, bool force,
                                          const DownloadProgressHandler& progressHandler) {
    const AppLogger logger(family.logCategory);
    const fs::path folder = target.value_or(defaultCacheDirectory(family));
    logger.info("Preparing " + family.displayName + " models at: " + folder.string());
    const fs::path root = folder.parent_path();
    if (force) {
        // The bundles are read from the repository's folder beside the given
        // one; that folder, and only inside the models folder, is replaced.
        const fs::path bundles = root / family.repo.folderName();
        if (fs::exists(bundles)) {
            if (!platform::files::liesInside(bundles, root))
                throw AsrModelsError::downloadFailed("refusing to remove " + bundles.string() +
                                                     ", which lies outside the models folder " + root.string());
            fs::remove_all(bundles);
        }
    } else if (modelsExist(family, folder)) {
        logger.info(family.displayName + " models already present at: " + folder.string());
        return folder;
    }
    ModelHub::loadModels(family.repo, downloadList(family, useInt8Encoder, downloadBothEncoders), root,
                         MLComputeUnits::cpuAndNeuralEngine, std::nullopt, progressHandler);
    logger.info("Successfully downloaded " + family.displayName + " models");
    return folder;
}

ParakeetLanguageModels ParakeetLanguageModels::load(const ParakeetLanguageModelConfig& family, const fs::path& folder,
                                                    bool useInt8Encoder,
                                                    const std::optional<MLModelConfiguration>& configuration,
                                                    const DownloadProgressHandler& progressHandler) {
    const AppLogger logger(family.logCategory);
    logger.info("Loading " + family.displayName + " models from: " + folder.string());
    const MLModelConfiguration chosen = configuration.value_or(defaultConfiguration());
    const ModelHub::Models models = ModelHub::loadModels(family.repo, loadList(family, useInt8Encoder),
                                                         folder.parent_path(), chosen.computeUnits, std::nullopt,
                                                         progressHandler);
    ParakeetLanguageModels set;
    set.preprocessor = taken(models, family.preprocessorFile);
    set.encoder = taken(models, chosenEncoder(family, useInt8Encoder));
    set.decoder = taken(models, family.decoderFile);
    if (!set.preprocessor || !set.encoder || !set.decoder)
        throw AsrModelsError::loadingFailed("Failed to load " + family.displayName +
                                            " models (preprocessor, encoder, or decoder missing)");
    if (family.jointFile) {
        set.joint = taken(models, *family.jointFile);
        if (!set.joint) throw AsrModelsError::loadingFailed("Failed to load " + family.displayName + " joint model");
    }
    logger.info("Loaded preprocessor, encoder (" + encoderLabel(family, useInt8Encoder) + "), decoder" +
                (set.joint ? ", and joint" : ""));
    set.vocabulary = loadVocabulary(family, folder);
    logger.info("Successfully loaded " + family.displayName + " models with " + std::to_string(set.vocabulary.size()) +
                " tokens");
    set.configuration = chosen;
    set.blankId = family.blankId;
    return set;
}

ParakeetLanguageModels ParakeetLanguageModels::downloadAndLoad(const ParakeetLanguageModelConfig& family,
                                                               const std::optional<fs::path>& target,
                                                               bool useInt8Encoder,
                                                               const std::optional<MLModelConfiguration>& configuration,
                                                               const DownloadProgressHandler& progressHandler) {
    const fs::path folder = download(family, target, useInt8Encoder, false, false, progressHandler);
    return load(family, folder, useInt8Encoder, configuration, progressHandler);
}

ParakeetLanguageModels::Vocabulary ParakeetLanguageModels::loadVocabulary(const ParakeetLanguageModelConfig& family,
                                                                          const fs::path& folder) {
    const fs::path path = folder / family.vocabularyFile;
    if (!fs::exists(path)) throw AsrModelsError::modelNotFound("vocab.json", path);
    const std::string text = platform::files::readFile(path);
    Vocabulary vocabulary;
    try {
        vocabulary = AsrModels::parseVocabulary(text);
    } catch (const AsrModelsError&) {
        throw AsrModelsError::loadingFailed("Failed to parse vocab.json - expected array or dictionary format");
    } catch (const nlohmann::json::exception&) {
        throw AsrModelsError::loadingFailed("Failed to parse vocab.json - expected array or dictionary format");
    }
    AppLogger(family.logCategory)
        .info("Loaded " + family.displayName + " vocabulary with " + std::to_string(vocabulary.size()) +
              " tokens from " + path.string());
    return vocabulary;
}

}  // namespace tidewater
