#include "QuillaryCore/CLI/CLIArg.hpp"

namespace quillary {

std::string_view rawValue(CLIArgType type) {
    switch (type) {
        case CLIArgType::string: return "string";
        case CLIArgType::integer: return "integer";
        case CLIArgType::boolean: return "boolean";
    }
    return "string";
}

std::optional<CLIArgType> cliArgType(std::string_view raw) {
    for (CLIArgType type : {CLIArgType::string, CLIArgType::integer, CLIArgType::boolean}) {
        if (rawValue(type) == raw) return type;
    }
    return std::nullopt;
}

}  // namespace quillary
