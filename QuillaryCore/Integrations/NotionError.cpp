#include "QuillaryCore/Integrations/NotionError.hpp"

#include <fmt/format.h>

#include "Platform/Unicode/Characters.hpp"

namespace quillary {
namespace {

// The body as a quoted literal: quote and backslash escaped, control
// characters as escape sequences, everything else as it came.
std::string quoted(const std::string& body) {
    std::string out = "\"";
    for (char32_t scalar : platform::unicode::scalars(body)) {
        switch (scalar) {
            case U'"': out += "\\\""; break;
            case U'\\': out += "\\\\"; break;
            case U'\n': out += "\\n"; break;
            case U'\r': out += "\\r"; break;
            case U'\t': out += "\\t"; break;
            case U'\0': out += "\\0"; break;
            default:
                if (platform::unicode::isControlScalar(scalar)) {
                    out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(scalar));
                } else {
                    platform::unicode::appendUTF8(out, scalar);
                }
        }
    }
    return out + "\"";
}

std::string describe(NotionError::Kind kind, int status, const std::string& body) {
    if (kind == NotionError::Kind::invalidResponse) return "invalidResponse";
    return fmt::format("httpError(status: {}, body: {})", status, quoted(body));
}

}  // namespace

NotionError::NotionError(Kind kind, int status, std::string body)
    : platform::Error(describe(kind, status, body)), kind_(kind), status_(status), body_(std::move(body)) {}

NotionError NotionError::httpError(int status, std::string body) {
    return NotionError(Kind::httpError, status, std::move(body));
}

NotionError NotionError::invalidResponse() { return NotionError(Kind::invalidResponse, 0, ""); }

}  // namespace quillary
