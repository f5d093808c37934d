#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "HollowfenCore/External/Tokenizers/Config.hpp"

namespace hollowfen::tokenizers {

// Options that travel with one section of a text; only Metaspace reads them.
enum PreTokenizerOption : unsigned {
    noPreTokenizerOptions = 0,
    firstSection = 1u << 0,
};

// Cuts one section of normalized text into the pieces the model encodes one
// by one. Pre-tokenizers never change after construction and may be shared
// between threads.
class PreTokenizer {
public:
    virtual ~PreTokenizer() = default;
    virtual std::vector<std::string> preTokenize(std::string_view text, unsigned options) const = 0;
    std::vector<std::string> preTokenize(const std::vector<std::string>& texts, unsigned options) const;
    std::vector<std::string> operator()(std::string_view text, unsigned options) const { return preTokenize(text, options); }
};

class PreTokenizerFactory {
public:
    // None for an absent entry or one without a string `type`; throws
    // TokenizerDataError for an entry that cannot be built.
    static std::shared_ptr<const PreTokenizer> fromConfig(const Config& config);
};

}  // namespace hollowfen::tokenizers
