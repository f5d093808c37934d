#include "Qwen3ASR/Config/TextDecoderConfig.hpp"

#include "Qwen3ASR/Config/JSONFields.hpp"

namespace qwen3asr {

TextDecoderConfig TextDecoderConfig::small() {
    TextDecoderConfig c;
    c.headDim = 128;
    return c;
}

TextDecoderConfig TextDecoderConfig::small8bit() {
    TextDecoderConfig c = small();
    c.bits = 8;
    return c;
}

TextDecoderConfig TextDecoderConfig::large() {
    TextDecoderConfig c = small();
    c.hiddenSize = 2048;
    c.intermediateSize = 6144;
    return c;
}

TextDecoderConfig TextDecoderConfig::large8bit() {
    TextDecoderConfig c = large();
    c.bits = 8;
    return c;
}

nlohmann::ordered_json TextDecoderConfig::toJSON() const {
    nlohmann::ordered_json json = {{"vocabSize", vocabSize},
                                   {"hiddenSize", hiddenSize},
                                   {"numLayers", numLayers},
                                   {"numHeads", numHeads},
                                   {"numKVHeads", numKVHeads},
                                   {"headDim", headDim},
                                   {"intermediateSize", intermediateSize},
                                   {"maxPositionEmbeddings", maxPositionEmbeddings},
                                   {"rmsNormEps", rmsNormEps},
                                   {"ropeTheta", ropeTheta}};
    if (ropeScaling) json["ropeScaling"] = ropeScaling->toJSON();
    json["tieWordEmbeddings"] = tieWordEmbeddings;
    json["groupSize"] = groupSize;
    json["bits"] = bits;
    return json;
}

TextDecoderConfig TextDecoderConfig::fromJSON(const nlohmann::json& json) {
    using namespace JSONFields;
    TextDecoderConfig c;
    c.vocabSize = integer(json, "vocabSize");
    c.hiddenSize = integer(json, "hiddenSize");
    c.numLayers = integer(json, "numLayers");
    c.numHeads = integer(json, "numHeads");
    c.numKVHeads = integer(json, "numKVHeads");
    c.headDim = integer(json, "headDim");
    c.intermediateSize = integer(json, "intermediateSize");
    c.maxPositionEmbeddings = integer(json, "maxPositionEmbeddings");
    c.rmsNormEps = number(json, "rmsNormEps");
    c.ropeTheta = number(json, "ropeTheta");
    if (const nlohmann::json* scaling = optional(json, "ropeScaling")) c.ropeScaling = RopeScaling::fromJSON(*scaling);
    c.tieWordEmbeddings = boolean(json, "tieWordEmbeddings");
    c.groupSize = integer(json, "groupSize");
    c.bits = integer(json, "bits");
    return c;
}

}  // namespace qwen3asr
