#pragma once

#include "Platform/Errors/Error.hpp"

namespace hollowfen::tokenizers {

// A chat template that cannot be parsed or rendered, or one that raised an
// exception of its own (raise_exception); what() says which and where.
class ChatTemplateError : public platform::Error {
public:
    using platform::Error::Error;
};

}  // namespace hollowfen::tokenizers
