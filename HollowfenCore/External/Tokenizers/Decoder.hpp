#pragma once

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "HollowfenCore/External/Tokenizers/Config.hpp"

namespace hollowfen::tokenizers {

// Turns the token texts of a decode request back into readable pieces of
// text. Decoders never change after construction and may be shared between
// threads.
class Decoder {
public:
    virtual ~Decoder() = default;
    virtual std::vector<std::string> decode(std::vector<std::string> tokens) const = 0;
    std::vector<std::string> operator()(std::vector<std::string> tokens) const { return decode(std::move(tokens)); }
};

class DecoderFactory {
public:
    // None for an absent entry or one without a string `type`; throws
    // TokenizerDataError for an entry that cannot be built. `addedTokens`
    // reaches only a top-level ByteLevel decoder.
    static std::shared_ptr<const Decoder> fromConfig(const Config& config,
                                                     const std::unordered_set<std::string>* addedTokens = nullptr);
};

}  // namespace hollowfen::tokenizers
