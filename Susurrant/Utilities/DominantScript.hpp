#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace susurrant {

// The language code of a text written in a script without spaces between
// words ("zh", "ja", "th", "lo", "my"), judged by the script most of its
// letters use; none for every other text. Word splitting needs no more.
std::optional<std::string> unspacedScriptLanguage(std::string_view text);

}  // namespace susurrant
