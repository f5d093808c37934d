#pragma once

#include <memory>
#include <optional>
#include <string>

#include "HollowfenCore/External/Tokenizers/Config.hpp"
#include "HollowfenCore/External/Tokenizers/TokenizingModel.hpp"

namespace hollowfen::tokenizers {

// Picks and builds the tokenizer model named by the configuration's
// `tokenizer_class`, and the token-entry rules the models share.
class TokenizerModel {
public:
    // Throws TokenizerError for a missing or (when strict) unknown class, and
    // whatever the chosen model's construction throws. Without `strict`, an
    // unknown class prints a warning and gets the BPE model.
    static std::shared_ptr<const TokenizingModel> from(const Config& tokenizerConfig, const Config& tokenizerData,
                                                       const AddedTokenIds& addedTokens, bool strict);

    // `unk_token` as the string `content` of an object, or as a plain string.
    static std::optional<std::string> unknownToken(const Config& tokenizerConfig);
};

// A token entry as text: a string, or an object's string `content`.
std::optional<std::string> addedTokenAsString(const Config& value);

// `tokenizer_class` with every "Fast" removed.
std::string withoutFast(std::string className);

}  // namespace hollowfen::tokenizers
