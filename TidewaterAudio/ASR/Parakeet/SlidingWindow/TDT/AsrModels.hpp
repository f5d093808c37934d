#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Platform/CoreML/MLModelConfiguration.hpp"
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

    static platform::coreml::MLModelConfiguration defaultConfiguration();
    // The folder the version's files are read from: the given folder's
    // parent joined with the repository's cache folder name.
    static std::filesystem::path versionFolder(const std::filesystem::path& folder, AsrModelVersion version);
    // Loads the bundles and the vocabulary from the version folder; throws
    // AsrModelsError when a file is missing or unreadable.
    static AsrModels load(const std::filesystem::path& folder,
                          const std::optional<platform::coreml::MLModelConfiguration>& configuration,
                          AsrModelVersion version, ParakeetEncoderPrecision encoderPrecision);
    // Fetches every bundle and the vocabulary of the version into the cache
    // when the version folder is incomplete; returns the target. With
    // `force` the version folder is removed first, and only when it lies
    // inside the models folder.
    static std::filesystem::path download(const std::optional<std::filesystem::path>& target, bool force,
                                          AsrModelVersion version, ParakeetEncoderPrecision encoderPrecision,
                                          const DownloadProgressHandler& progressHandler = {});
    static bool modelsExist(const std::filesystem::path& folder, AsrModelVersion version,
                            ParakeetEncoderPrecision encoderPrecision);
    // Reads the vocabulary in either JSON form: a list of pieces, or an
    // object from decimal ids to pieces.
    static Vocabulary parseVocabulary(const std::string& json);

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
