#include "TidewaterAudio/ASR/Parakeet/SlidingWindow/TDT/AsrModels.hpp"

#include <charconv>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "Platform/Files/FileIO.hpp"
#include "TidewaterAudio/Shared/AppLogger.hpp"
#include "TidewaterAudio/Shared/MLModelConfigurationUtils.hpp"

namespace tidewater {
namespace {

using platform::coreml::MLComputeUnits;
using platform::coreml::MLModelConfiguration;

std::optional<std::int64_t> decimalId(const std::string& key) {
    std::string_view text = key;
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return negative ? -value : value;
}

std::string asciiLower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

AsrModelsError AsrModelsError::modelNotFound(const std::string& name, const std::filesystem::path& location) {
    return AsrModelsError(Kind::modelNotFound, "ASR model '" + name + "' not found at: " + location.string());
}
AsrModelsError AsrModelsError::downloadFailed(const std::string& message) {
    return AsrModelsError(Kind::downloadFailed, "Failed to download ASR models: " + message);
}
AsrModelsError AsrModelsError::loadingFailed(const std::string& message) {
    return AsrModelsError(Kind::loadingFailed, "Failed to load ASR models: " + message);
}
AsrModelsError AsrModelsError::modelCompilationFailed(const std::string& message) {
    return AsrModelsError(Kind::modelCompilationFailed,
                          "Failed to compile ASR models: " + message + ". Try deleting the models and re-downloading.");
}

std::filesystem::path AsrModels::defaultCacheDirectory(AsrModelVersion version) {
    return MLModelConfigurationUtils::defaultModelsDirectory(AsrModelVersions::repo(version));
}

MLModelConfiguration AsrModels::optimizedConfiguration(bool enableFP16) {
    MLModelConfiguration configuration;
    configuration.computeUnits =
        std::getenv("CI") != nullptr ? MLComputeUnits::cpuOnly : MLComputeUnits::cpuAndNeuralEngine;
    configuration.allowLowPrecisionAccumulationOnGPU = enableFP16;
    return configuration;
}

platform::coreml::MLPredictionOptions AsrModels::optimizedPredictionOptions() { return {}; }

std::optional<std::string> AsrModels::hubVariant(AsrModelVersion version, ParakeetEncoderPrecision encoderPrecision) {
    if (version != AsrModelVersion::v3) return std::nullopt;
    return encoderPrecision == ParakeetEncoderPrecision::int4 ? "int4" : "int8";
}

MLModelConfiguration AsrModels::defaultConfiguration() {
    MLModelConfiguration configuration;
    configuration.allowLowPrecisionAccumulationOnGPU = true;
    configuration.computeUnits = MLComputeUnits::cpuAndNeuralEngine;
    return configuration;
}

std::filesystem::path AsrModels::versionFolder(const std::filesystem::path& folder, AsrModelVersion version) {
    return folder.parent_path() / AsrModelVersions::repo(version).folderName();
}

AsrModels::FileSet AsrModels::fileSet(AsrModelVersion version, ParakeetEncoderPrecision encoderPrecision) {
    switch (version) {
    case AsrModelVersion::v2:
        return {"Preprocessor.mlmodelc", "Encoder.mlmodelc", "Decoder.mlmodelc", "JointDecision.mlmodelc",
                "parakeet_vocab.json"};
    case AsrModelVersion::v3:
        return {"Preprocessor.mlmodelc",
                encoderPrecision == ParakeetEncoderPrecision::int4 ? "EncoderInt4.mlmodelc" : "Encoder.mlmodelc",
                "Decoder.mlmodelc", "JointDecisionv3.mlmodelc", "parakeet_vocab.json"};
    case AsrModelVersion::tdtCtc110m:
        return {"Preprocessor.mlmodelc", std::nullopt, "Decoder.mlmodelc", "JointDecision.mlmodelc",
                "parakeet_vocab.json"};
    case AsrModelVersion::tdtJa:
        return {"Preprocessor.mlmodelc", "Encoder.mlmodelc", "Decoderv2.mlmodelc", "Jointerv2.mlmodelc", "vocab.json"};
    }
    return {};
}

AsrModels::Vocabulary AsrModels::parseVocabulary(const std::string& json) {
    const auto document = nlohmann::json::parse(json);
    const auto unexpected = [] { return AsrModelsError::loadingFailed("Vocabulary file has unexpected format"); };
    Vocabulary vocabulary;
    if (document.is_array()) {
        for (std::size_t i = 0; i < document.size(); ++i) {
            if (!document[i].is_string()) throw unexpected();
            vocabulary[static_cast<std::int64_t>(i)] = document[i].get<std::string>();
        }
        return vocabulary;
    }
    if (!document.is_object()) throw unexpected();
    for (const auto& [key, value] : document.items()) {
        if (!value.is_string()) throw unexpected();
        if (auto id = decimalId(key)) vocabulary[*id] = value.get<std::string>();
    }
    return vocabulary;
}

AsrModels::Vocabulary AsrModels::loadVocabulary(const std::filesystem::path& folder, AsrModelVersion version) {
    const AppLogger logger("AsrModels");
    const std::string name = fileSet(version, ParakeetEncoderPrecision::int8).vocabulary;
    const auto path = versionFolder(folder, version) / name;
    if (!std::filesystem::exists(path)) {
        logger.warning("Vocabulary file not found at " + path.string() +
                       ". Please ensure the vocab file is downloaded with the models.");
        throw AsrModelsError::modelNotFound(name, path);
    }
    Vocabulary vocabulary;
    try {
        vocabulary = parseVocabulary(platform::files::readFile(path));
    } catch (const AsrModelsError&) {
        throw;
    } catch (const std::exception& error) {
        logger.error("Failed to load or parse vocabulary file at " + path.string() + ": " + error.what());
        throw AsrModelsError::loadingFailed("Vocabulary parsing failed");
    }
    logger.info("Loaded vocabulary with " + std::to_string(vocabulary.size()) + " tokens from " + path.string());
    return vocabulary;
}

bool AsrModels::modelsExist(const std::filesystem::path& folder) {
    const std::string path = asciiLower(folder.string());
    AsrModelVersion guessed = AsrModelVersion::v3;
    for (AsrModelVersion version :
         {AsrModelVersion::tdtCtc110m, AsrModelVersion::v2, AsrModelVersion::v3, AsrModelVersion::tdtJa}) {
        if (path.find(asciiLower(AsrModelVersions::repo(version).folderName())) != std::string::npos) {
            guessed = version;
            break;
        }
    }
    return modelsExist(folder, guessed, ParakeetEncoderPrecision::int8);
}

bool AsrModels::modelsExist(const std::filesystem::path& folder, AsrModelVersion version,
                            ParakeetEncoderPrecision encoderPrecision) {
    const auto files = fileSet(version, encoderPrecision);
    const auto where = versionFolder(folder, version);
    for (const auto& name : {files.preprocessor, files.decoder, files.joint, files.vocabulary})
        if (!std::filesystem::exists(where / name)) return false;
    return !files.encoder || std::filesystem::exists(where / *files.encoder);
}

}  // namespace tidewater
