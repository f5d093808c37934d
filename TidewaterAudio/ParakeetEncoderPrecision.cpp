#include "TidewaterAudio/ParakeetEncoderPrecision.hpp"

namespace tidewater {

std::string rawValue(ParakeetEncoderPrecision precision) {
    return precision == ParakeetEncoderPrecision::int8 ? "int8" : "int4";
}

std::optional<ParakeetEncoderPrecision> parakeetEncoderPrecision(std::string_view rawValue) {
    if (rawValue == "int8") return ParakeetEncoderPrecision::int8;
    if (rawValue == "int4") return ParakeetEncoderPrecision::int4;
    return std::nullopt;
}

const std::vector<ParakeetEncoderPrecision>& allParakeetEncoderPrecisions() {
    static const std::vector<ParakeetEncoderPrecision> all = {ParakeetEncoderPrecision::int8,
                                                              ParakeetEncoderPrecision::int4};
    return all;
}

std::string encoderFileName(ParakeetEncoderPrecision precision) {
    return precision == ParakeetEncoderPrecision::int8 ? "Encoder.mlmodelc" : "EncoderInt4.mlmodelc";
}

}  // namespace tidewater
