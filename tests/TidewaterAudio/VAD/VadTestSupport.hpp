#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vadtests {

// Writes the test VAD bundle (vad_model.py) and its numpy steps into `folder`.
// Its probability is the chunk's last sample.
std::filesystem::path writeBundle(const std::filesystem::path& folder,
                                  const std::string& outputNames = "vad_output,new_hidden_state,new_cell_state");

// 4096-sample chunks each holding one repeated value, which the test bundle
// scores as that value exactly.
std::vector<float> chunksScoring(const std::vector<float>& probabilities);

}  // namespace vadtests
