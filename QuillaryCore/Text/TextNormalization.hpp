#pragma once

#include <string>
#include <string_view>

// The one place that turns free text into folder names, file names, slugs and
// title keys, so that every part of the system derives the same name from the
// same title. Pure; never fails.
namespace quillary::TextNormalization {

// Lower-case ASCII slug ("show" when nothing is left). Show folders are named
// with it everywhere: changing it changes where files are looked for.
std::string slugify(std::string_view text);
// One path component of ASCII letters, digits, "_" and "-" ("_" when empty).
std::string safePathSegment(std::string_view text);
// A readable file name that keeps non-ASCII letters, at most maxBytes of UTF-8.
std::string sanitizeFilename(std::string_view text, int maxBytes);
// Comparison key: lower-case words without filler words (may be empty).
std::string normalizeTitle(std::string_view text);

}  // namespace quillary::TextNormalization
