#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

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
// A value to write: a text, or a whole number that readers are meant to take
// as a number (a duration, a word count).
using Scalar = std::variant<std::string, std::int64_t>;
// The value as text, a number in decimal digits: for the forms that quote
// every value.
std::string text(const Scalar& value);
// For the forms that write plain values: a number plain, so that YAML reads
// it as an integer; a text as plainOrQuoted(), so that a text "2024" stays text.
std::string plainOrQuotedScalar(const Scalar& value);

// Reads back what quoted() or plainOrQuoted() wrote (the text after "key: "),
// and a single-quoted value as YAML reads it; none when a quoted value is
// malformed.
std::optional<std::string> read(std::string_view written);

}  // namespace quillary::FrontMatterValue
