#include "TidewaterAudio/ModelNames.hpp"

namespace tidewater::ModelNames {
namespace {

std::set<std::string> names(std::initializer_list<std::string_view> values) {
    std::set<std::string> result;
    for (std::string_view value : values) result.emplace(value);
    return result;
}

std::set<std::string> styleTts2Models(const std::optional<std::string>& variant) {
    if (variant == "all") return StyleTTS2::allModels();
    if (variant == "t64") return StyleTTS2::bucketModels(64);
    if (variant == "t128") return StyleTTS2::bucketModels(128);
    if (variant == "t256") return StyleTTS2::bucketModels(256);
    return StyleTTS2::requiredModels();
}

}  // namespace

const std::set<std::string>& ASR::requiredModels() {
    static const std::set<std::string> all = names({preprocessorFile, encoderFile, decoderFile, jointFile});
    return all;
}

const std::set<std::string>& ASR::requiredModelsFused() {
    static const std::set<std::string> all = names({preprocessorFile, decoderFile, jointFile});
    return all;
}

std::set<std::string> ASR::requiredModelsV3(ParakeetEncoderPrecision precision) {
    std::set<std::string> all = names({preprocessorFile, decoderFile, jointV3File});
    all.insert(encoderFileName(precision));
    return all;
}

std::string ASR::vocabulary(Repo) { return std::string(vocabularyFile); }

const std::set<std::string>& CTC::requiredModels() {
    static const std::set<std::string> all = names({melSpectrogramPath, audioEncoderPath});
    return all;
}

const std::set<std::string>& TDTJa::requiredModels() {
    static const std::set<std::string> all = names({preprocessorFile, encoderFile, decoderFile, jointFile});
    return all;
}

const std::set<std::string>& ParakeetEOU::requiredModels() {
    static const std::set<std::string> all = names({encoderFile, decoderFile, jointFile, vocab});
    return all;
}

const std::set<std::string>& NemotronStreaming::requiredModels() {
    static const std::set<std::string> all =
        names({preprocessorFile, encoderInt8File, decoderFile, jointFile, decoderJointFile, tokenizer, metadata});
    return all;
}

std::string ParakeetUnified::streamingEncoderFile(UnifiedEncoderPrecision precision, std::string_view contextSuffix) {
    return "parakeet_unified_encoder_streaming_" + std::string(contextSuffix) +
           (precision == UnifiedEncoderPrecision::int8 ? "_int8.mlmodelc" : ".mlmodelc");
}

std::string ParakeetUnified::offlineEncoderFile(UnifiedEncoderPrecision precision) {
    return std::string(precision == UnifiedEncoderPrecision::int8 ? offlineEncoderInt8File : offlineEncoderFp16File);
}

std::set<std::string> ParakeetUnified::requiredModels(const std::optional<std::string>& variant) {
    std::set<std::string> all = names({decoderFile, jointDecisionFile, vocab, metadata});
    if (variant && variant->starts_with("offline")) {
        all.insert(offlineEncoderFile(variant->ends_with("fp16") ? UnifiedEncoderPrecision::fp16
                                                                 : UnifiedEncoderPrecision::int8));
    }
    return all;
}

const std::set<std::string>& SenseVoice::requiredModels() {
    static const std::set<std::string> all = names({preprocessorFile, encoderFile});
    return all;
}

std::set<std::string> SenseVoice::requiredModels(const std::optional<std::string>& precision) {
    if (precision == "int8") return names({preprocessorFile, encoderInt8File});
    if (precision == "fp32") return names({preprocessorFile, encoderFp32File});
    return names({preprocessorFile, encoderFile});
}

const std::set<std::string>& ParaformerZh::requiredModels() {
    static const std::set<std::string> all = names(
        {preprocessorFile, encoderFile, encoderInt8File, cifAlphasFile, decoderFile, decoderInt8File});
    return all;
}

const std::set<std::string>& CohereTranscribe::requiredModels() {
    static const std::set<std::string> all = names({encoderCompiledFile, decoderCacheExternalV2CompiledFile, vocab});
    return all;
}

const std::set<std::string>& CohereTranscribe::requiredModelsLegacy() {
    static const std::set<std::string> all = names({encoderCompiledFile, decoderCacheExternalCompiledFile, vocab});
    return all;
}

const std::set<std::string>& VAD::requiredModels() {
    static const std::set<std::string> all = names({sileroVadFile});
    return all;
}

std::set<std::string> getRequiredModelNames(Repo repo, const std::optional<std::string>& variant) {
    switch (repo.value()) {
        case Repo::vad: return VAD::requiredModels();
        case Repo::parakeetV3:
            return ASR::requiredModelsV3(variant == "int4" ? ParakeetEncoderPrecision::int4
                                                           : ParakeetEncoderPrecision::int8);
        case Repo::parakeetV2: return ASR::requiredModels();
        case Repo::parakeetCtc110m:
        case Repo::parakeetCtc06b: return CTC::requiredModels();
        case Repo::senseVoiceSmall: return SenseVoice::requiredModels(variant);
        case Repo::paraformerLargeZh: return ParaformerZh::requiredModels();
        case Repo::parakeetJa: return TDTJa::requiredModels();
        case Repo::parakeetEou160:
        case Repo::parakeetEou320:
        case Repo::parakeetEou1280: return ParakeetEOU::requiredModels();
        case Repo::nemotronStreaming2240:
        case Repo::nemotronStreaming1120:
        case Repo::nemotronStreaming560: return NemotronStreaming::requiredModels();
        case Repo::parakeetUnified: return ParakeetUnified::requiredModels(variant);
        case Repo::nemotronMultilingual:
            return names({"preprocessor.mlmodelc", "encoder.mlmodelc", "decoder.mlmodelc", "joint.mlmodelc",
                          "decoder_joint.mlmodelc", "decoder_joint_noencproj.mlmodelc",
                          "joint_noencproj_batched.mlmodelc"});
        case Repo::diarizer:
            return variant == "offline" ? OfflineDiarizer::requiredModels() : Diarizer::requiredModels();
        case Repo::kokoro: return G2P::requiredModels();
        case Repo::kokoroAne: return KokoroAne::requiredModels();
        case Repo::kokoroAneZh: return KokoroAne::requiredModelsZh();
        case Repo::kokoroAneJa: return KokoroAne::requiredModelsJa();
        case Repo::sortformer:
            if (variant) return {*variant};
            return Sortformer::requiredModels();
        case Repo::lseendAmi:
        case Repo::lseendCallHome:
        case Repo::lseendDihard2:
        case Repo::lseendDihard3:
            if (variant) return {*variant + ".mlmodelc"};
            return LSEEND::requiredModels();
        case Repo::pocketTts: return PocketTTS::requiredModels();
        case Repo::multilingualG2p: return MultilingualG2P::requiredModels();
        case Repo::parakeetTdtCtc110m: return ASR::requiredModelsFused();
        case Repo::cohereTranscribeCoreml: return CohereTranscribe::requiredModels();
        case Repo::styletts2: return styleTts2Models(variant);
        case Repo::supertonic3: return Supertonic3::requiredFiles(variant);
    }
    return {};
}

}  // namespace tidewater::ModelNames
