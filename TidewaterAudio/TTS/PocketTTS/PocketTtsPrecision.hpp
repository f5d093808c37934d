#pragma once

namespace tidewater {

// The precision of the PocketTTS flow model.
enum class PocketTtsPrecision { fp16, int8 };

}  // namespace tidewater
