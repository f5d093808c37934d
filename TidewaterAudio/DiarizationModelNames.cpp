#include "TidewaterAudio/DiarizationModelNames.hpp"

#include "TidewaterAudio/Diarizer/Sortformer/SortformerConfig.hpp"
#include "TidewaterAudio/Repo.hpp"

namespace tidewater::ModelNames {

const std::set<std::string>& Diarizer::requiredModels() {
    static const std::set<std::string> names = {std::string(segmentationFile), std::string(embeddingFile)};
    return names;
}

const std::set<std::string>& OfflineDiarizer::requiredModels() {
    static const std::set<std::string> names = {std::string(segmentationFile), std::string(fbankFile),
                                                std::string(embeddingFile), std::string(pldaRhoFile),
                                                std::string(pldaParameters)};
    return names;
}

namespace Sortformer {
namespace {

struct VariantRow {
    const char* name;
    std::int64_t chunkLen;
    std::int64_t chunkRightContext;
    std::int64_t fifoLen;
    std::int64_t spkcacheUpdatePeriod;
};

const VariantRow& rowOf(Variant variant) {
    static const VariantRow rows[] = {
        {"Sortformer_v2", 6, 7, 40, 31},
        {"Sortformer_v2.1", 6, 7, 40, 31},
        {"SortformerNvidiaLow_v2", 6, 7, 188, 144},
        {"SortformerNvidiaLow_v2.1", 6, 7, 188, 144},
        {"SortformerNvidiaHigh_v2", 340, 40, 40, 340},
        {"SortformerNvidiaHigh_v2.1", 340, 40, 40, 340},
        {"SortformerEfficient_v2.1", 25, 7, 40, 31},
    };
    return rows[static_cast<int>(variant)];
}

}  // namespace

std::string rawValue(ModelPrecision precision) { return precision == ModelPrecision::fp16 ? "fp16" : "palettized"; }

std::string subdirectory(ModelPrecision precision) { return "v3/" + rawValue(precision); }

const std::vector<ModelPrecision>& allPrecisions() {
    static const std::vector<ModelPrecision> all = {ModelPrecision::fp16, ModelPrecision::palettized};
    return all;
}

const std::vector<Variant>& allVariants() {
    static const std::vector<Variant> all = {Variant::fastV2,         Variant::fastV2_1,      Variant::balancedV2,
                                             Variant::balancedV2_1,   Variant::highContextV2, Variant::highContextV2_1,
                                             Variant::efficientV2_1};
    return all;
}

std::string name(Variant variant) { return rowOf(variant).name; }

SortformerConfig defaultConfiguration(Variant variant) {
    const VariantRow& row = rowOf(variant);
    SortformerConfig config;
    config.modelVariant = variant;
    config.precision = ModelPrecision::fp16;
    config.numSpeakers = 4;
    config.preEncoderDims = 512;
    config.subsamplingFactor = 8;
    config.chunkLen = row.chunkLen;
    config.chunkLeftContext = 1;
    config.chunkRightContext = row.chunkRightContext;
    config.fifoLen = row.fifoLen;
    config.spkcacheLen = 188;
    config.spkcacheUpdatePeriod = row.spkcacheUpdatePeriod;
    config.spkcacheSilFramesPerSpk = 3;
    config.debugMode = false;
    config.sampleRate = 16000;
    config.melWindow = 400;
    config.melStride = 160;
    config.melFeatures = 128;
    config.silenceThreshold = 0.2f;
    config.predScoreThreshold = 0.25f;
    config.scoresBoostLatest = 0.05f;
    config.strongBoostRate = 0.75f;
    config.weakBoostRate = 1.5f;
    config.minPosScoresRate = 0.5f;
    config.maxIndex = 99999;
    return config;
}

std::string fileName(Variant variant, ModelPrecision precision) {
    return subdirectory(precision) + "/" + name(variant) + ".mlmodelc";
}

bool isCompatible(Variant variant, const SortformerConfig& configuration) {
    const VariantRow& row = rowOf(variant);
    const std::int64_t window = (configuration.chunkLen + configuration.chunkLeftContext +
                                 configuration.chunkRightContext) * configuration.subsamplingFactor;
    const std::int64_t variantWindow = (row.chunkLen + 1 + row.chunkRightContext) * 8;
    return window == variantWindow && configuration.fifoLen == row.fifoLen && configuration.spkcacheLen == 188;
}

std::set<std::string> requiredModels() {
    std::set<std::string> names;
    for (Variant variant : allVariants()) names.insert(fileName(variant));
    return names;
}

std::string bundle(Variant variant) { return fileName(variant); }

std::string bundle(Variant variant, ModelPrecision precision) { return fileName(variant, precision); }

std::optional<std::string> bundle(const SortformerConfig& configuration) {
    if (!configuration.modelVariant) return std::nullopt;
    return fileName(*configuration.modelVariant, configuration.precision);
}

std::string offlineBundle(ModelPrecision precision) {
    return subdirectory(precision) + "/" + std::string(offlineModelName) + ".mlmodelc";
}

}  // namespace Sortformer

namespace LSEEND {

const std::vector<Variant>& allVariants() {
    static const std::vector<Variant> all = {Variant::ami, Variant::callhome, Variant::dihard2, Variant::dihard3};
    return all;
}

std::string shortName(Variant variant) {
    switch (variant) {
        case Variant::ami: return "ami";
        case Variant::callhome: return "ch";
        case Variant::dihard2: return "dih2";
        case Variant::dihard3: return "dih3";
    }
    return "";
}

std::string name(Variant variant) { return "ls_eend_" + shortName(variant); }

Repo repo(Variant variant) {
    switch (variant) {
        case Variant::ami: return Repo::lseendAmi;
        case Variant::callhome: return Repo::lseendCallHome;
        case Variant::dihard2: return Repo::lseendDihard2;
        case Variant::dihard3: break;
    }
    return Repo::lseendDihard3;
}

const std::vector<StepSize>& allStepSizes() {
    static const std::vector<StepSize> all = {StepSize::step100ms, StepSize::step200ms, StepSize::step300ms,
                                              StepSize::step400ms, StepSize::step500ms};
    return all;
}

std::optional<StepSize> stepSize(int rawValue) {
    if (rawValue < 1 || rawValue > 5) return std::nullopt;
    return static_cast<StepSize>(rawValue);
}

std::string description(StepSize step) { return std::to_string(static_cast<int>(step) * 100) + "ms"; }

std::string name(Variant variant, StepSize step) { return name(variant) + "_" + description(step); }

std::string fileName(Variant variant, StepSize step) {
    return description(step) + "/" + name(variant, step) + ".mlmodelc";
}

std::vector<std::string> defaultBundle() { return bundle(defaultVariant, defaultStep); }

std::vector<std::string> bundle(Variant variant, StepSize step) { return {fileName(variant, step)}; }

std::set<std::string> requiredModels() {
    std::set<std::string> names;
    for (Variant variant : allVariants()) {
        for (StepSize step : allStepSizes()) names.insert(fileName(variant, step));
    }
    return names;
}

}  // namespace LSEEND

}  // namespace tidewater::ModelNames
