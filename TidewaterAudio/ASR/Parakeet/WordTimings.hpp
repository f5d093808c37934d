#pragma once

#include <vector>

#include "TidewaterAudio/ASR/Parakeet/ASRResult.hpp"

namespace tidewater {

// Groups tokens into words at the pieces that begin with "▁" or a space.
std::vector<WordTiming> buildWordTimings(const std::vector<TokenTiming>& tokens);

}  // namespace tidewater
