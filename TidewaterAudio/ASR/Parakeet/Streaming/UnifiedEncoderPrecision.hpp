#pragma once

namespace tidewater {

// The encoder precision of the unified Parakeet recogniser.
enum class UnifiedEncoderPrecision { int8, fp16 };

}  // namespace tidewater
