#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "HollowfenCore/External/Tokenizers/Config.hpp"

namespace hollowfen::tokenizers {

// Rewrites one section of text before it is pre-tokenized. Normalizers never
// change after construction and may be shared between threads.
class Normalizer {
public:
    virtual ~Normalizer() = default;
    virtual std::string normalize(std::string_view text) const = 0;
    std::string operator()(std::string_view text) const { return normalize(text); }
};

class NormalizerFactory {
public:
    // None for an absent entry or one without a string `type`; throws
    // TokenizerDataError for an entry that cannot be built.
    static std::shared_ptr<const Normalizer> fromConfig(const Config& config);
};

}  // namespace hollowfen::tokenizers
