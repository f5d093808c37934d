#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "TidewaterAudio/Diarizer/Offline/Core/OfflineDiarizerModels.hpp"

namespace offlinetests {

// The tiny model set of offline_models.py, written once per test process.
const std::filesystem::path& modelSet();
// The model set loaded straight from its folder, without the hub.
tidewater::OfflineDiarizerModels loadModelSet();
// Copies the model set's files into `folder`.
void copyModelSet(const std::filesystem::path& folder);

// Runs offline_reference.py with `input` and returns its output.
nlohmann::json numpyReference(const std::string& mode, const nlohmann::json& input);

// A sine at 16 kHz; amplitude 0.5 is "loud" (slot 1), 0.15 "soft" (slot 0)
// for the tiny segmentation model.
std::vector<float> tone(double seconds, double amplitude, double frequency = 220.0);
std::vector<float> silence(double seconds);
void append(std::vector<float>& audio, const std::vector<float>& part);

}  // namespace offlinetests
