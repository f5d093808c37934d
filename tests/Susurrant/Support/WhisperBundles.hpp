#pragma once

#include <filesystem>
#include <string>

namespace susurrant::testing {

// Runs whisper_bundles.py for `size` into `folder` and returns it; the
// bundles are MelSpectrogram.mlmodelc and AudioEncoder.mlmodelc.
std::filesystem::path generateWhisperBundles(const std::filesystem::path& folder, const std::string& size = "test");

}  // namespace susurrant::testing
