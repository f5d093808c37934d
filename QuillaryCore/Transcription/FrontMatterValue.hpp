#pragma once

#include <optional>
#include <string>
#include <string_view>

// How outside text (feed titles, captions) goes into YAML front matter so that
// it reads back as exactly that text and can never add keys of its own.
namespace quillary::FrontMatterValue {

// A YAML double-quoted scalar: backslash and double quote are escaped, line
// breaks and other control characters written as escapes. Text without such
// characters is only enclosed in quotes.
std::string quoted(std::string_view value);
// The value as a plain scalar when YAML reads it back as that same text (no
// indicator, break or comment, and text under platform::yaml's scalar rule),
// else quoted().
std::string plainOrQuoted(std::string_view value);
// Reads back what quoted() or plainOrQuoted() wrote (the text after "key: "),
// and a single-quoted value as YAML reads it; none when a quoted value is
// malformed.
std::optional<std::string> read(std::string_view written);

}  // namespace quillary::FrontMatterValue
