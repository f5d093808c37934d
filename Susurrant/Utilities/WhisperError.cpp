#include "Susurrant/Utilities/WhisperError.hpp"

#include "HollowfenCore/Logging/Logging.hpp"
#include "Platform/Unicode/Normalization.hpp"

namespace susurrant {

std::optional<std::string> WhisperError::errorDescription() const {
    hollowfen::Logging::error(message_);
    return message_;
}

bool WhisperError::operator==(const WhisperError& other) const {
    return kind_ == other.kind_ && platform::unicode::nfc(message_) == platform::unicode::nfc(other.message_);
}

}  // namespace susurrant
