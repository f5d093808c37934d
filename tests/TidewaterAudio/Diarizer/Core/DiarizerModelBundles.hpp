#pragma once

#include <filesystem>

namespace diarizertests {

// Writes the tiny segmentation and embedding bundles of diarizer_models.py
// into `folder`.
void writeDiarizerBundles(const std::filesystem::path& folder);

}  // namespace diarizertests
