#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Platform/CoreML/MLModelConfiguration.hpp"
#include "Platform/CoreML/MLPredictionOptions.hpp"
#include "Platform/Errors/Error.hpp"
#include "TidewaterAudio/ASR/Parakeet/SlidingWindow/TDT/AsrModelVersion.hpp"
#include "TidewaterAudio/ParakeetEncoderPrecision.hpp"
#include "TidewaterAudio/Shared/Download/DownloadProgress.hpp"
#include "TidewaterAudio/Shared/PredictionModel.hpp"

namespace tidewater {

class AsrModelsError : public platform::Error {
public:
    enum class Kind { modelNotFound, downloadFailed, loadingFailed, modelCompilationFailed };
    static AsrModelsError modelNotFound(const std::string& name, const std::filesystem::path& location);
    static AsrModelsError downloadFailed(const std::string& message);
    static AsrModelsError loadingFailed(const std::string& message);
    static AsrModelsError modelCompilationFailed(const std::string& message);
    Kind kind() const { return kind_; }

private:
    AsrModelsError(Kind kind, const std::string& description) : platform::Error(description), kind_(kind) {}
    Kind kind_;
};

// The loaded models of one Parakeet family; copies share the models.
struct AsrModels {
    using Vocabulary = std::map<std::int64_t, std::string>;

    std::shared_ptr<PredictionModel> encoder;
    std::shared_ptr<PredictionModel> preprocessor;
    std::shared_ptr<PredictionModel> decoder;
    std::shared_ptr<PredictionModel> joint;
    std::shared_ptr<PredictionModel> ctcHead;
    platform::coreml::MLModelConfiguration configuration;
    Vocabulary vocabulary;
    AsrModelVersion version;

    bool usesSplitFrontend() const { return version != AsrModelVersion::tdtCtc110m; }

    // The user's models folder for the version's repository.
    static std::filesystem::path defaultCacheDirectory(AsrModelVersion version);
    static platform::coreml::MLModelConfiguration defaultConfiguration();
    // CPU only when the environment has "CI", else CPU and Neural Engine.
    static platform::coreml::MLModelConfiguration optimizedConfiguration(bool enableFP16);
    static platform::coreml::MLPredictionOptions optimizedPredictionOptions();
    // "int8" or "int4" for v3, none for the other versions.
    static std::optional<std::string> hubVariant(AsrModelVersion version, ParakeetEncoderPrecision encoderPrecision);
    // The folder the version's files are read from: the given folder's
    // parent joined with the repository's cache folder name.
    static std::filesystem::path versionFolder(const std::filesystem::path& folder, AsrModelVersion version);

    // Loads every bundle through the model hub, one bundle per call (each
    // with its own compute units; the hub fetches a missing bundle and
    // repairs a damaged cache once), then the vocabulary, which it never
    // fetches. The CTC head of tdtCtc110m is optional and never fails a load.
    static AsrModels load(const std::filesystem::path& folder,
                          const std::optional<platform::coreml::MLModelConfiguration>& configuration,
                          AsrModelVersion version, ParakeetEncoderPrecision encoderPrecision,
                          const std::optional<platform::coreml::MLComputeUnits>& encoderComputeUnits = std::nullopt,
                          const DownloadProgressHandler& progressHandler = {});
    static AsrModels downloadAndLoad(const std::optional<std::filesystem::path>& target,
                                     const std::optional<platform::coreml::MLModelConfiguration>& configuration,
                                     AsrModelVersion version, ParakeetEncoderPrecision encoderPrecision,
                                     const std::optional<platform::coreml::MLComputeUnits>& encoderComputeUnits,
                                     const DownloadProgressHandler& progressHandler = {});
    static AsrModels loadFromCache(const std::optional<platform::coreml::MLModelConfiguration>& configuration,
                                   AsrModelVersion version,
                                   const std::optional<platform::coreml::MLComputeUnits>& encoderComputeUnits,
                                   const DownloadProgressHandler& progressHandler = {});
    // v3 with the int8 encoder, from `folder` or the default cache.
    static AsrModels loadWithAutoRecovery(const std::optional<std::filesystem::path>& folder,
                                          const std::optional<platform::coreml::MLModelConfiguration>& configuration,
                                          const std::optional<platform::coreml::MLComputeUnits>& encoderComputeUnits,
                                          const DownloadProgressHandler& progressHandler = {});
    // Loads the default cache's bundles on the CPU; every failure is false.
    static bool isModelValid(AsrModelVersion version, ParakeetEncoderPrecision encoderPrecision);
    // Fetches every bundle and the vocabulary of the version into the cache
    // when the version folder is incomplete; returns the target. With
    // `force` the version folder is removed first, and only when it lies
    // inside the models folder.
    static std::filesystem::path download(const std::optional<std::filesystem::path>& target, bool force,
                                          AsrModelVersion version, ParakeetEncoderPrecision encoderPrecision,
                                          const DownloadProgressHandler& progressHandler = {});
    // The version is the first whose cache folder name the path holds
    // (tdtCtc110m, v2, v3, tdtJa), else v3; the encoder int8.
    static bool modelsExist(const std::filesystem::path& folder);
    static bool modelsExist(const std::filesystem::path& folder, AsrModelVersion version,
                            ParakeetEncoderPrecision encoderPrecision);
    // Reads the vocabulary in either JSON form: a list of pieces, or an
    // object from decimal ids to pieces; loadingFailed for another shape,
    // nlohmann::json::exception for a text that is not JSON.
    static Vocabulary parseVocabulary(const std::string& json);
    // The version folder's vocabulary file; modelNotFound when absent,
    // loadingFailed when unreadable or of another shape.
    static Vocabulary loadVocabulary(const std::filesystem::path& folder, AsrModelVersion version);

    struct FileSet {
        std::string preprocessor;
        std::optional<std::string> encoder;
        std::string decoder;
        std::string joint;
        std::string vocabulary;
    };
    static FileSet fileSet(AsrModelVersion version, ParakeetEncoderPrecision encoderPrecision);
};

}  // namespace tidewater
