#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace susurrant::testing {

// Runs whisper_bundles.py for `size` into `folder` and returns it; the
// bundles are MelSpectrogram.mlmodelc and AudioEncoder.mlmodelc.
std::filesystem::path generateWhisperBundles(const std::filesystem::path& folder, const std::string& size = "test");
// The bundles of `size` without reference numbers, with a decoder that says
// the line of token ids (from the start of the transcript to its end).
std::filesystem::path generateSpeakingWhisperBundles(const std::filesystem::path& folder, const std::string& size,
                                                     const std::vector<int>& line);

}  // namespace susurrant::testing
