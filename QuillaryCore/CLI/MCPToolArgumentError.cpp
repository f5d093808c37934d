#include "QuillaryCore/CLI/MCPToolArgumentError.hpp"

#include <fmt/format.h>

namespace quillary {

MCPToolArgumentError::MCPToolArgumentError(Kind kind, std::string argument, std::string detail, std::string message)
    : platform::Error(std::move(message)), kind_(kind), argument_(std::move(argument)), detail_(std::move(detail)) {}

MCPToolArgumentError MCPToolArgumentError::optionLikeValue(std::string argument) {
    std::string message = fmt::format(
        "The value of \"{}\" begins with \"--\" and would be read as an option. Pass the value itself, or use the "
        "tool's own argument for that option.",
        argument);
    return MCPToolArgumentError(Kind::optionLikeValue, std::move(argument), "", std::move(message));
}

MCPToolArgumentError MCPToolArgumentError::wrongType(std::string argument, std::string expected, std::string given) {
    std::string message = fmt::format("The argument \"{}\" takes {}, but the call gave {}.", argument, expected, given);
    return MCPToolArgumentError(Kind::wrongType, std::move(argument),
                                fmt::format("expected {}, given {}", expected, given), std::move(message));
}

std::string MCPToolArgumentError::logDescription() const {
    switch (kind_) {
        case Kind::optionLikeValue: return fmt::format("optionLikeValue(\"{}\")", argument_);
        case Kind::wrongType: return fmt::format("wrongType(\"{}\", {})", argument_, detail_);
    }
    return "wrongType";
}

}  // namespace quillary
