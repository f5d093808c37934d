#pragma once

namespace tidewater {

// Where the PocketTTS models run; raw values "gpu", "ane", "ane-state".
enum class PocketTtsModelPlacement { gpu, ane, aneState };

}  // namespace tidewater
