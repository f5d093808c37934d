#include "QuillaryQwen/QwenProvisioning.hpp"

#include <algorithm>
#include <optional>
#include <system_error>

#include <nlohmann/json.hpp>

#include "AudioCommon/Download/HubClient.hpp"
#include "AudioCommon/Download/HuggingFaceDownloader.hpp"
#include "Platform/Files/FileIO.hpp"
#include "Platform/Unicode/CaseMapping.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Diagnostics/LogRedaction.hpp"
#include "QuillaryQwen/QwenCacheLock.hpp"
#include "QuillaryQwen/QwenTranscriber.hpp"

namespace quillary::qwen::QwenProvisioning {
namespace {

namespace fs = std::filesystem;
namespace downloader = audiocommon::HuggingFaceDownloader;

constexpr const char* kComponent = "QwenProvisioning";
constexpr const char* kWeightsFile = "model.safetensors";
constexpr const char* kShardIndex = "model.safetensors.index.json";

std::optional<std::int64_t> fileBytes(const fs::path& file) {
    std::error_code error;
    if (!fs::is_regular_file(file, error)) return std::nullopt;
    const auto size = fs::file_size(file, error);
    if (error) return std::nullopt;
    return static_cast<std::int64_t>(size);
}

// The total size of the shards the index names, when every one of them is there.
std::optional<std::int64_t> shardedBytes(const fs::path& folder) {
    try {
        const auto index = nlohmann::json::parse(platform::files::readFile(folder / kShardIndex));
        std::vector<std::string> shards;
        for (const auto& [tensor, shard] : index.at("weight_map").items()) shards.push_back(shard.get<std::string>());
        std::sort(shards.begin(), shards.end());
        shards.erase(std::unique(shards.begin(), shards.end()), shards.end());
        if (shards.empty()) return std::nullopt;
        std::int64_t total = 0;
        for (const auto& shard : shards) {
            auto bytes = fileBytes(downloader::validatedLocalPath(folder, downloader::validatedRemoteFileName(shard)));
            if (!bytes) return std::nullopt;
            total += *bytes;
        }
        return total;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The weights' size: the one file, else the shards of a split download.
std::optional<std::int64_t> weightsBytes(const fs::path& folder) {
    if (auto single = fileBytes(folder / kWeightsFile)) return single;
    return shardedBytes(folder);
}

const Pin* pinFor(const std::string& modelId, const std::map<std::string, Pin>& pins) {
    for (const auto& [variant, pin] : pins) {
        if (pin.repo == modelId) return &pin;
    }
    return nullptr;
}

std::optional<fs::path> existingModelFolder(const std::string& modelId) {
    try {
        const fs::path folder = modelFolder(modelId);
        std::error_code error;
        if (fs::is_directory(folder, error)) return folder;
    } catch (const std::exception&) {
        // Not a model id: there is no folder of it to look at.
    }
    return std::nullopt;
}

bool removeFolder(const std::string& modelId, const fs::path& folder) {
    const std::int64_t noted = fileBytes(folder / kWeightsFile).value_or(0);
    std::error_code error;
    fs::remove_all(folder, error);
    if (error) {
        Log::error(kComponent, "Qwen: failed to purge corrupt model cache", {{"modelId", modelId}, {"error", error.message()}});
        return false;
    }
    Log::warn(kComponent, "Qwen: purged partial/corrupt model cache before load",
              {{"modelId", modelId}, {"weightsBytes", std::to_string(noted)}, {"minBytes", std::to_string(minimumWeightsBytes)}});
    return true;
}

}  // namespace

fs::path cacheRoot() { return downloader::resolveBaseCacheDir("son-vale") / "models"; }

fs::path modelFolder(const std::string& modelId) {
    const fs::path base = downloader::resolveBaseCacheDir("son-vale");
    const fs::path repository = audiocommon::HubClient(base, std::nullopt).repositoryFolder(modelId);
    // The package loads from the flat folder instead when that one holds weights.
    const fs::path flat = base / downloader::sanitizedCacheKey(modelId);
    return downloader::weightsExist(flat) ? flat : repository;
}

bool isCached(const std::string& modelId) { return isCached(modelId, ModelPins::qwen()); }

bool isCached(const std::string& modelId, const std::map<std::string, Pin>& pins) {
    const auto folder = existingModelFolder(modelId);
    if (!folder) return false;
    const auto bytes = weightsBytes(*folder);
    if (!bytes || *bytes < minimumWeightsBytes) return false;
    const Pin* pin = pinFor(modelId, pins);
    if (!pin || !pin->sha256) return true;
    // A digest is of the single weights file; split weights cannot match it.
    const bool verified = fileBytes(*folder / kWeightsFile) && pin->verify(*folder / kWeightsFile);
    if (!verified) Log::error(kComponent, "Qwen: cached model failed checksum verification", {{"modelId", modelId}});
    return verified;
}

bool purgeIfCorrupt(const std::string& modelId) {
    try {
        const auto folder = existingModelFolder(modelId);
        if (!folder || isCached(modelId)) return false;
        const auto lock = QwenCacheLock::forPurging(modelId);
        if (!lock) {
            Log::debug(kComponent, "Qwen: model cache is being filled; left in place", {{"modelId", modelId}});
            return false;
        }
        // Looked at again under the lock: a download may have finished meanwhile.
        if (!existingModelFolder(modelId) || isCached(modelId)) return false;
        return removeFolder(modelId, *folder);
    } catch (const std::exception& error) {
        Log::error(kComponent, "Qwen: failed to purge corrupt model cache",
                   {{"modelId", modelId}, {"error", LogRedaction::errorLogText(error)}});
        return false;
    }
}

double approxSizeGB(const std::string& modelId) {
    const std::string id = platform::unicode::lowercased(modelId);
    const auto contains = [&](const char* piece) { return id.find(piece) != std::string::npos; };
    if (contains("1.7b") && contains("4bit")) return 1.0;
    if (contains("1.7b")) return 1.8;
    if (contains("0.6b")) return 0.7;
    return 1.8;
}

std::string engineLabel(const std::string& modelId) { return "Qwen3-ASR " + QwenTranscriber::shortTag(modelId); }

std::shared_ptr<qwen3asr::Qwen3ASRModel> loadRecognizer(const std::string& modelId,
                                                        const QwenModelSource::Progress& progress, std::stop_token stop,
                                                        const QwenModelSource& source) {
    const auto filling = QwenCacheLock::forFilling(modelId);
    return source.loadRecognizer(modelId, progress, std::move(stop));
}

void download(const std::string& modelId, const ModelProvisioner::Progress& onProgress, std::stop_token stop,
              const std::shared_ptr<const QwenModelSource>& source) {
    purgeIfCorrupt(modelId);
    loadRecognizer(modelId, onProgress, std::move(stop), *source);
}

ModelProvisioner provisioner(const std::string& modelId, std::shared_ptr<const QwenModelSource> source) {
    ModelProvisioner provisioner;
    provisioner.engineLabel = engineLabel(modelId);
    provisioner.sizeGB = approxSizeGB(modelId);
    provisioner.isCached = [modelId] { return isCached(modelId); };
    provisioner.download = [modelId, source](const ModelProvisioner::Progress& onProgress, std::stop_token stop) {
        download(modelId, onProgress, std::move(stop), source);
    };
    provisioner.verify = [modelId] { return isCached(modelId); };
    return provisioner;
}

}  // namespace quillary::qwen::QwenProvisioning
