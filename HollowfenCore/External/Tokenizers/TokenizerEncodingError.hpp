#pragma once

#include "Platform/Errors/Error.hpp"

namespace hollowfen::tokenizers {

// A text that a built tokenizer could not encode: a token without an id and
// no unknown token to stand for it, or a pattern of the tokenizer file that
// ran past its time limit on this text.
class TokenizerEncodingError : public platform::Error {
public:
    using platform::Error::Error;
};

}  // namespace hollowfen::tokenizers
