#pragma once

#include "Platform/Errors/Error.hpp"

namespace hollowfen::tokenizers {

// A tokenizer file that cannot be used: a component entry that cannot be
// built, a pattern that does not compile, or content beyond the bounds a
// reader accepts. what() names the entry or the limit.
class TokenizerDataError : public platform::Error {
public:
    using platform::Error::Error;
};

}  // namespace hollowfen::tokenizers
