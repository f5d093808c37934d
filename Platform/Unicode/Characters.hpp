#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform::unicode {

// UTF-8 text as Unicode scalars and back. Invalid bytes read as U+FFFD.
std::u32string scalars(std::string_view text);
std::string utf8(std::u32string_view scalars);
void appendUTF8(std::string& out, char32_t scalar);

// User-perceived characters (extended grapheme clusters), in order.
std::vector<std::string> graphemeClusters(std::string_view text);
// How many user-perceived characters the text holds.
std::size_t graphemeCount(std::string_view text);
// The first `count` user-perceived characters; the whole text when shorter.
std::string graphemePrefix(std::string_view text, std::size_t count);

// Properties of one user-perceived character, read from its first scalar:
// letter = Alphabetic, number = any numeric type, white space = White_Space.
bool isLetter(std::string_view character);
bool isNumber(std::string_view character);
bool isWhitespace(std::string_view character);
// A single upper-case scalar, or a character that upper-casing leaves
// unchanged while lower-casing changes it.
bool isUppercase(std::string_view character);

// General categories of one scalar.
bool isLetterScalar(char32_t scalar);     // Lu Ll Lt Lm Lo
bool isMarkScalar(char32_t scalar);       // Mn Mc Me
bool isNumberScalar(char32_t scalar);     // Nd Nl No
bool isConnectorScalar(char32_t scalar);  // Pc
bool isWhitespaceScalar(char32_t scalar);  // the White_Space property
bool isLetterMarkOrNumberScalar(char32_t scalar);  // L* M* N*
bool isControlScalar(char32_t scalar);     // Cc

}  // namespace platform::unicode
