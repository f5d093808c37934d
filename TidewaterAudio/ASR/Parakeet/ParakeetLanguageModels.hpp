#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Platform/CoreML/MLModel.hpp"
#include "Platform/CoreML/MLModelConfiguration.hpp"
#include "TidewaterAudio/Repo.hpp"
#include "TidewaterAudio/Shared/Download/DownloadProgress.hpp"

namespace tidewater {

// One Parakeet transducer family: its repository, bundle and vocabulary
// names, blank id and whether it offers an int8 and an fp32 encoder.
struct ParakeetLanguageModelConfig {
    std::int64_t blankId = 0;
    Repo repo;
    std::string displayName;
    std::string logCategory;
    std::string preprocessorFile;
    // The int8 encoder when the family offers a choice, else its only one.
    std::string encoderFile;
    std::string decoderFile;
    std::string vocabularyFile;
    std::optional<std::string> jointFile;
    bool supportsEncoderChoice = false;
    std::optional<std::string> fp32EncoderFile;
};

// A loaded set of one family's bundles with its vocabulary; copies share the
// models. No family is defined yet: the facility waits for the first one.
struct ParakeetLanguageModels {
    using Vocabulary = std::map<std::int64_t, std::string>;

    std::shared_ptr<platform::coreml::MLModel> preprocessor;
    std::shared_ptr<platform::coreml::MLModel> encoder;
    std::shared_ptr<platform::coreml::MLModel> decoder;
    std::shared_ptr<platform::coreml::MLModel> joint;
    platform::coreml::MLModelConfiguration configuration;
    Vocabulary vocabulary;
    std::int64_t blankId = 0;

    static platform::coreml::MLModelConfiguration defaultConfiguration();
    static std::filesystem::path defaultCacheDirectory(const ParakeetLanguageModelConfig& family);
    static bool modelsExist(const ParakeetLanguageModelConfig& family, const std::filesystem::path& folder);
    // Fetches the bundles through the model hub unless the folder is
    // complete; with `force` the folder the bundles are read from is removed
    // first, and only when it lies inside the models folder.
    static std::filesystem::path download(const ParakeetLanguageModelConfig& family,
                                          const std::optional<std::filesystem::path>& target, bool useInt8Encoder,
                                          bool downloadBothEncoders, bool force,
                                          const DownloadProgressHandler& progressHandler = {});
    static ParakeetLanguageModels load(const ParakeetLanguageModelConfig& family, const std::filesystem::path& folder,
                                       bool useInt8Encoder,
                                       const std::optional<platform::coreml::MLModelConfiguration>& configuration,
                                       const DownloadProgressHandler& progressHandler = {});
    static ParakeetLanguageModels downloadAndLoad(const ParakeetLanguageModelConfig& family,
                                                  const std::optional<std::filesystem::path>& target,
                                                  bool useInt8Encoder,
                                                  const std::optional<platform::coreml::MLModelConfiguration>& configuration,
                                                  const DownloadProgressHandler& progressHandler = {});
    // The encoder bundle a load with this choice reads.
    static std::string chosenEncoder(const ParakeetLanguageModelConfig& family, bool useInt8Encoder);
    // Reads folder / vocabularyFile in either JSON form (a list of pieces,
    // or an object from decimal ids to pieces).
    static Vocabulary loadVocabulary(const ParakeetLanguageModelConfig& family, const std::filesystem::path& folder);
};

}  // namespace tidewater
