#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace qwen3asr::AudioWindows {

// Sample ranges [start, end) that cover the audio without gaps or overlap,
// each at most `maxSeconds` long. A window that is not the last ends at the
// quietest 100 ms (least energy) within its final `searchSeconds`, so that
// cuts fall between words where the audio allows.
std::vector<std::pair<std::int64_t, std::int64_t>> split(const std::vector<float>& samples, std::int64_t sampleRate,
                                                         double maxSeconds = 30.0, double searchSeconds = 5.0);

}  // namespace qwen3asr::AudioWindows
