#pragma once

#include <vector>

#include "QuillaryCore/Transcription/TimedWord.hpp"
#include "TidewaterAudio/ASR/Parakeet/ASRResult.hpp"

// Parakeet's token timings joined into words: a token that begins with the
// word mark "▁" (or a space) starts a new word; special tokens in angle
// brackets and empty tokens are left out.
namespace quillary::parakeet::ParakeetWordAssembly {

std::vector<TimedWord> words(const std::vector<tidewater::TokenTiming>& tokenTimings);

}  // namespace quillary::parakeet::ParakeetWordAssembly
