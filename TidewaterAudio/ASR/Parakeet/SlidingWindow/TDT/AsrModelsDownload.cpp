#include <system_error>

#include "Platform/Files/ContainedPath.hpp"
#include "Platform/Files/FileIO.hpp"
#include "TidewaterAudio/ASR/Parakeet/SlidingWindow/TDT/AsrModels.hpp"
#include "TidewaterAudio/ModelRegistry.hpp"
#include "TidewaterAudio/Shared/AppLogger.hpp"
#include "TidewaterAudio/Shared/Download/ModelHub.hpp"
#include "TidewaterAudio/Shared/MLModelConfigurationUtils.hpp"

namespace tidewater {
namespace {

namespace fs = std::filesystem;
using platform::coreml::MLComputeUnits;

void ensureVocabularyDownloaded(AsrModelVersion version, ParakeetEncoderPrecision precision, const fs::path& target,
                                const AppLogger& logger) {
    const auto name = AsrModels::fileSet(version, precision).vocabulary;
    const auto path = AsrModels::versionFolder(target, version) / name;
    if (fs::exists(path)) return;
    logger.info("Vocabulary " + name + " missing after model download; fetching directly");
    const auto url = ModelRegistry::resolveModel(AsrModelVersions::repo(version).remotePath(), name);
    const std::string data = ModelHub::fetchFile(url, name, 4, 1.0);
    fs::create_directories(path.parent_path());
    platform::files::writeFileAtomically(path, data);
    logger.info("Downloaded vocabulary " + name + " (" + std::to_string(data.size() / 1024) + " KB)");
}

}  // namespace

fs::path AsrModels::download(const std::optional<fs::path>& target, bool force, AsrModelVersion version,
                             ParakeetEncoderPrecision encoderPrecision,
                             const DownloadProgressHandler& progressHandler) {
    const AppLogger logger("AsrModels");
    const Repo repo = AsrModelVersions::repo(version);
    const fs::path folder = target.value_or(MLModelConfigurationUtils::defaultModelsDirectory(repo));
    logger.info("Downloading ASR models to: " + folder.string());
    const fs::path root = folder.parent_path();
    if (force) {
        // Only the folder the models are read from, and only inside the models folder.
        const fs::path versionPath = versionFolder(folder, version);
        if (fs::exists(versionPath)) {
            if (!platform::files::liesInside(versionPath, root))
                throw AsrModelsError::downloadFailed("refusing to remove " + versionPath.string() +
                                                     ", which lies outside the models folder " + root.string());
            fs::remove_all(versionPath);
        }
    } else if (modelsExist(folder, version, encoderPrecision)) {
        logger.info("ASR models already present at: " + folder.string());
        return folder;
    }
    const MLComputeUnits units = defaultConfiguration().computeUnits;
    const auto files = fileSet(version, encoderPrecision);
    std::vector<std::pair<std::string, MLComputeUnits>> specs{
        {files.preprocessor, version == AsrModelVersion::tdtCtc110m ? units : MLComputeUnits::cpuOnly}};
    if (files.encoder) specs.emplace_back(*files.encoder, units);
    specs.emplace_back(files.decoder, units);
    specs.emplace_back(files.joint, units);
    for (const auto& [name, computeUnits] : specs)
        ModelHub::loadModels(repo, {name}, root, computeUnits, hubVariant(version, encoderPrecision), progressHandler);
    ensureVocabularyDownloaded(version, encoderPrecision, folder, logger);
    logger.info("Successfully downloaded ASR models");
    return folder;
}

}  // namespace tidewater
