#pragma once

#include <filesystem>
#include <vector>

#include "TidewaterAudio/ASR/Parakeet/SlidingWindow/TDT/AsrModels.hpp"

namespace parakeettests {

// Writes the toolkit tests' random-weight Parakeet v3 bundles into the
// toolkit's default cache (under the test home), once per process, and
// returns them loaded, as a reference independent of the adapter.
const tidewater::AsrModels& installedModels();

// 16 kHz mono 16-bit WAV.
std::filesystem::path writeWAV(const std::filesystem::path& path, const std::vector<float>& samples);
std::vector<float> tone(double seconds);

}  // namespace parakeettests
