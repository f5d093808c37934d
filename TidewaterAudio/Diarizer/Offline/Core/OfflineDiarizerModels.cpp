#include "TidewaterAudio/Diarizer/Offline/Core/OfflineDiarizerModels.hpp"

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "Platform/Crypto/Base64.hpp"
#include "TidewaterAudio/Diarizer/Offline/Core/OfflineDiarizationError.hpp"
#include "TidewaterAudio/ModelNames.hpp"
#include "TidewaterAudio/Repo.hpp"
#include "TidewaterAudio/Shared/AppLogger.hpp"
#include "TidewaterAudio/Shared/Download/ModelHub.hpp"
#include "TidewaterAudio/Shared/MLModelConfigurationUtils.hpp"

namespace tidewater {
namespace {

namespace fs = std::filesystem;
namespace names = ModelNames::OfflineDiarizer;
using platform::coreml::MLComputeUnits;

const AppLogger& logger() {
    static const AppLogger shared("OfflineDiarizerModels");
    return shared;
}

std::string readWhole(const fs::path& file) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream) throw OfflineDiarizationError::processingFailed("Could not read " + file.string());
    std::ostringstream contents;
    contents << stream.rdbuf();
    return contents.str();
}

std::shared_ptr<platform::coreml::MLModel> required(const ModelHub::Models& models, std::string_view file,
                                                    const std::string& name) {
    const auto found = models.find(std::string(file));
    if (found == models.end() || !found->second) throw OfflineDiarizationError::modelNotLoaded(name);
    return found->second;
}

}  // namespace

fs::path OfflineDiarizerModels::defaultModelsDirectory() { return MLModelConfigurationUtils::defaultModelsDirectory(); }

fs::path OfflineDiarizerModels::repositoryFolder(const fs::path& modelsFolder) {
    return modelsFolder / Repo(Repo::diarizer).folderName();
}

std::string OfflineDiarizerModels::computeUnitsName(MLComputeUnits units) {
    return std::string(".") + platform::coreml::computeUnitsName(units);
}

OfflineDiarizerModels OfflineDiarizerModels::load(const std::optional<fs::path>& from,
                                                  const std::optional<platform::coreml::MLModelConfiguration>& configuration,
                                                  const DownloadProgressHandler& progressHandler,
                                                  const HubSession* session, std::stop_token stop) {
    const fs::path folder = from.value_or(defaultModelsDirectory());
    logger().info("Loading offline diarization models from " + folder.string());
    const auto started = std::chrono::steady_clock::now();
    const MLComputeUnits units = configuration ? configuration->computeUnits : MLComputeUnits::all;
    const std::optional<std::string> variant = "offline";

    const ModelHub::Models group = ModelHub::loadModelsOnce(
        Repo::diarizer,
        {std::string(names::segmentationFile), std::string(names::embeddingFile), std::string(names::pldaRhoFile)},
        folder, units, variant, progressHandler, session, stop);
    OfflineDiarizerModels models;
    models.segmentationModel = required(group, names::segmentationFile, "Segmentation");
    models.embeddingModel = required(group, names::embeddingFile, "Embedding");
    models.pldaRhoModel = required(group, names::pldaRhoFile, "PldaRho");
    const ModelHub::Models fbank = ModelHub::loadModelsOnce(Repo::diarizer, {std::string(names::fbankFile)}, folder,
                                                            MLComputeUnits::cpuOnly, variant, progressHandler,
                                                            session, stop);
    models.fbankModel = required(fbank, names::fbankFile, "FBank");
    models.pldaPsi = loadPLDAPsi(folder);
    models.compilationDuration =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    logger().info(fmt::format(
        "Offline diarization models ready (compile: {:.2f}s, computeUnits: segmentation/embedding/plda={}, fbank={})",
        models.compilationDuration, computeUnitsName(units), computeUnitsName(MLComputeUnits::cpuOnly)));
    return models;
}

std::vector<double> OfflineDiarizerModels::loadPLDAPsi(const fs::path& folder) {
    const std::string file(names::pldaParameters);
    const std::vector<fs::path> candidates = {folder / file, folder / "speaker-diarization" / file,
                                              folder / "speaker-diarization-coreml" / file,
                                              folder / "speaker-diarization-offline" / file};
    std::optional<fs::path> found;
    for (const fs::path& candidate : candidates) {
        std::error_code error;
        if (fs::exists(candidate, error)) {
            found = candidate;
            break;
        }
    }
    if (!found) throw OfflineDiarizationError::processingFailed("PLDA parameters file not found in " + folder.string());
    const nlohmann::json document = nlohmann::json::parse(readWhole(*found));
    const auto undecodable = OfflineDiarizationError::processingFailed("Failed to decode PLDA psi parameters");
    if (!document.is_object()) throw undecodable;
    const auto tensors = document.find("tensors");
    if (tensors == document.end() || !tensors->is_object()) throw undecodable;
    const auto psi = tensors->find("psi");
    if (psi == tensors->end() || !psi->is_object()) throw undecodable;
    const auto data = psi->find("data_base64");
    if (data == psi->end() || !data->is_string()) throw undecodable;
    const std::optional<std::string> bytes = platform::crypto::decodeBase64Lenient(data->get<std::string>());
    if (!bytes) throw undecodable;
    if (bytes->size() < 4) throw OfflineDiarizationError::processingFailed("PLDA psi tensor is empty");
    std::vector<double> values(bytes->size() / 4);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const auto* b = reinterpret_cast<const unsigned char*>(bytes->data() + 4 * i);
        const std::uint32_t bits = static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
                                   (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        values[i] = value;
    }
    return values;
}

}  // namespace tidewater
