#include "TidewaterAudio/SynthesisModelNames.hpp"

namespace tidewater::ModelNames {
namespace {

std::set<std::string> names(std::initializer_list<std::string_view> values) {
    std::set<std::string> result;
    for (std::string_view value : values) result.emplace(value);
    return result;
}

std::set<std::string> united(std::set<std::string> left, const std::set<std::string>& right) {
    left.insert(right.begin(), right.end());
    return left;
}

}  // namespace

namespace PocketTTS {

const std::set<std::string>& requiredModels() {
    static const std::set<std::string> all =
        names({condPrefillFile, flowlmStepFile, flowDecoderFusedFile, mimiDecoderFile, constantsBinDir});
    return all;
}

std::string flowlmStepFileFor(PocketTtsPrecision precision) {
    return std::string(precision == PocketTtsPrecision::int8 ? flowlmStepV2File : flowlmStepFile);
}

std::set<std::string> requiredModels(PocketTtsPrecision precision, PocketTtsModelPlacement placement) {
    switch (placement) {
        case PocketTtsModelPlacement::gpu: {
            std::set<std::string> result = names({condPrefillFile, flowDecoderFusedFile, mimiDecoderFile, constantsBinDir});
            result.insert(flowlmStepFileFor(precision));
            return result;
        }
        case PocketTtsModelPlacement::ane:
            return names({condPrefillAneFile, flowlmStepAneFile, flowDecoderFusedFile, mimiDecoderFile, constantsBinDir});
        case PocketTtsModelPlacement::aneState: break;
    }
    return names({pocketStateFile, mimiDecoderFile, constantsBinDir});
}

}  // namespace PocketTTS

namespace StyleTTS2 {

const std::set<std::string>& requiredModels() {
    static const std::set<std::string> all =
        names({textEncoderFile, bertFile, refEncoderFile, fusedDiffusionSamplerFile, durationPredictorFile,
               fusedF0nHarSourceFile, decoderPreFile, decoderUpsampleFile});
    return all;
}

const std::set<std::string>& allModels() {
    static const std::set<std::string> all =
        united(requiredModels(), names({bertT64File, bertT128File, bertT256File, fusedDiffusionSamplerT64File,
                                        fusedDiffusionSamplerT128File, fusedDiffusionSamplerT256File}));
    return all;
}

std::set<std::string> bucketModels(int tokens) {
    switch (tokens) {
        case 64: return names({bertT64File, fusedDiffusionSamplerT64File});
        case 128: return names({bertT128File, fusedDiffusionSamplerT128File});
        case 256: return names({bertT256File, fusedDiffusionSamplerT256File});
        default: return {};
    }
}

}  // namespace StyleTTS2

namespace Supertonic3 {

const std::set<std::string>& requiredModels() {
    static const std::set<std::string> all =
        names({textEncoderFile, durationPredictorFile, vectorEstimatorFile, vocoderFile});
    return all;
}

const std::set<std::string>& requiredFiles() {
    static const std::set<std::string> all = united(requiredModels(), companionFiles());
    return all;
}

const std::set<std::string>& sharedModelFiles() {
    static const std::set<std::string> all = names({textEncoderFile, durationPredictorFile, vocoderFile});
    return all;
}

const std::set<std::string>& companionFiles() {
    static const std::set<std::string> all = names({configFile, unicodeIndexerFile});
    return all;
}

const std::vector<int>& aneBuckets() {
    static const std::vector<int> buckets = {128, 256, 512};
    return buckets;
}

std::string vectorEstimatorName(const std::optional<std::string>& precisionSuffix, std::optional<int> bucket) {
    std::string name(vectorEstimator);
    if (bucket) name += "_L" + std::to_string(*bucket);
    if (precisionSuffix) name += "_" + *precisionSuffix;
    return name;
}

std::string vectorEstimatorFileFor(const std::optional<std::string>& precisionSuffix, std::optional<int> bucket) {
    const std::string file = vectorEstimatorName(precisionSuffix, bucket) + ".mlmodelc";
    if (!precisionSuffix && !bucket) return file;
    return std::string(variantsSubdir) + "/" + file;
}

std::set<std::string> requiredFiles(const std::optional<std::string>& veVariant) {
    std::set<std::string> files = united(sharedModelFiles(), companionFiles());
    if (veVariant && veVariant->starts_with("dyn-")) {
        files.insert(std::string(variantsSubdir) + "/" + std::string(vectorEstimator) + "_" + veVariant->substr(4) +
                     ".mlmodelc");
    } else if (veVariant && veVariant->starts_with("ane-")) {
        for (int bucket : aneBuckets()) files.insert(vectorEstimatorFileFor(veVariant->substr(4), bucket));
    } else {
        files.emplace(vectorEstimatorFile);
    }
    return files;
}

}  // namespace Supertonic3

namespace KokoroAne {

const std::set<std::string>& requiredCoreMLModels() {
    static const std::set<std::string> all = names({albert, postAlbert, alignment, prosody, noise, vocoder, tail});
    return all;
}

const std::set<std::string>& requiredModels() {
    static const std::set<std::string> all = united(requiredCoreMLModels(), names({vocab, defaultVoiceFile}));
    return all;
}

const std::set<std::string>& requiredModelsZh() {
    static const std::set<std::string> all =
        united(requiredCoreMLModels(), names({vocab, defaultVoiceFileZh, g2pwModelZh}));
    return all;
}

const std::set<std::string>& requiredModelsJa() {
    static const std::set<std::string> all = united(requiredCoreMLModels(), names({vocab, defaultVoiceFileJa}));
    return all;
}

}  // namespace KokoroAne

const std::set<std::string>& G2P::requiredModels() {
    static const std::set<std::string> all = names({encoderFile, decoderFile, vocabularyFile});
    return all;
}

const std::set<std::string>& MultilingualG2P::requiredModels() {
    static const std::set<std::string> all = names({encoderFile, decoderFile});
    return all;
}

}  // namespace tidewater::ModelNames
