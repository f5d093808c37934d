#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hollowfen {

// The elements that fnmatch(3) matches with `glob` and no flags: case
// sensitive, "*" and "?" also match "/", a leading dot is not special.
std::vector<std::string> matchingGlob(const std::vector<std::string>& names, const std::string& glob);

// Without up to `upto` copies of the user-perceived `character` at the end.
std::string trimmingFromEnd(std::string_view text, std::string_view character, int upto);

// The fragment after the last strong break (. ! ? line feed), else after the
// last weak break (, ; : - en dash), else from the last blank, trimmed, when
// it encodes to at least `minTokenCount` tokens; nothing otherwise.
std::optional<std::string> lastNaturalBoundary(std::string_view text, int minTokenCount,
                                               const std::function<std::vector<int>(const std::string&)>& encode);

// (value × 10^places) rounded half away from zero, divided again; all in
// single precision.
float rounded(float value, int places);

// A leading "~" expanded to the home folder; a relative path taken from the
// current directory.
std::string resolveAbsolutePath(std::string_view path);

}  // namespace hollowfen
