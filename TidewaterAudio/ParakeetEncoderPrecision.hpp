#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tidewater {

// The encoder precision of the third Parakeet version.
enum class ParakeetEncoderPrecision { int8, int4 };

// "int8" or "int4".
std::string rawValue(ParakeetEncoderPrecision precision);
// Exactly "int8" or "int4"; nothing otherwise.
std::optional<ParakeetEncoderPrecision> parakeetEncoderPrecision(std::string_view rawValue);
const std::vector<ParakeetEncoderPrecision>& allParakeetEncoderPrecisions();
std::string encoderFileName(ParakeetEncoderPrecision precision);

}  // namespace tidewater
