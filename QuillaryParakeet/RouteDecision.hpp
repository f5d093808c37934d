#pragma once

namespace quillary::parakeet {

// Where an episode of a given expected language goes first.
enum class RouteDecision {
    whisperDirect,       // a language Parakeet lacks: the backup engine alone
    parakeetThenVerify,  // Parakeet, its output checked before it is kept
};

}  // namespace quillary::parakeet
