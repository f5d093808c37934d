#include "TidewaterAudio/ASR/Parakeet/SlidingWindow/TDT/AsrModels.hpp"

#include <charconv>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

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

std::shared_ptr<PredictionModel> loadBundle(const std::filesystem::path& folder, const std::string& name,
                                            MLModelConfiguration configuration) {
    const auto path = folder / name;
    if (!std::filesystem::exists(path)) throw AsrModelsError::modelNotFound(name, path);
    try {
        return CoreMLPredictionModel::load(path, configuration);
    } catch (const std::exception& error) {
        throw AsrModelsError::loadingFailed(name + ": " + error.what());
    }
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
    Vocabulary vocabulary;
    if (document.is_array()) {
        for (std::size_t i = 0; i < document.size(); ++i)
            vocabulary[static_cast<std::int64_t>(i)] = document[i].get<std::string>();
        return vocabulary;
    }
    for (const auto& [key, value] : document.items())
        if (auto id = decimalId(key)) vocabulary[*id] = value.get<std::string>();
    return vocabulary;
}

bool AsrModels::modelsExist(const std::filesystem::path& folder, AsrModelVersion version,
                            ParakeetEncoderPrecision encoderPrecision) {
    const auto files = fileSet(version, encoderPrecision);
    const auto where = versionFolder(folder, version);
    for (const auto& name : {files.preprocessor, files.decoder, files.joint, files.vocabulary})
        if (!std::filesystem::exists(where / name)) return false;
    return !files.encoder || std::filesystem::exists(where / *files.encoder);
}

AsrModels AsrModels::load(const std::filesystem::path& folder,
                          const std::optional<MLModelConfiguration>& configuration, AsrModelVersion version,
                          ParakeetEncoderPrecision encoderPrecision) {
    const MLModelConfiguration chosen = configuration.value_or(defaultConfiguration());
    const auto files = fileSet(version, encoderPrecision);
    const auto where = versionFolder(folder, version);
    MLModelConfiguration frontEnd = chosen;
    if (version != AsrModelVersion::tdtCtc110m) frontEnd.computeUnits = MLComputeUnits::cpuOnly;
    AsrModels models;
    models.preprocessor = loadBundle(where, files.preprocessor, frontEnd);
    if (files.encoder) models.encoder = loadBundle(where, *files.encoder, chosen);
    models.decoder = loadBundle(where, files.decoder, chosen);
    models.joint = loadBundle(where, files.joint, chosen);
    if (version == AsrModelVersion::tdtCtc110m && std::filesystem::exists(where / "CtcHead.mlmodelc"))
        models.ctcHead = loadBundle(where, "CtcHead.mlmodelc", chosen);
    models.configuration = chosen;
    models.version = version;
    const auto vocabularyPath = where / files.vocabulary;
    std::ifstream file(vocabularyPath);
    if (!file) throw AsrModelsError::modelNotFound(files.vocabulary, vocabularyPath);
    std::stringstream text;
    text << file.rdbuf();
    try {
        models.vocabulary = parseVocabulary(text.str());
    } catch (const nlohmann::json::exception& error) {
        throw AsrModelsError::loadingFailed("Failed to parse vocabulary " + vocabularyPath.string() + ": " + error.what());
    }
    return models;
}

}  // namespace tidewater
