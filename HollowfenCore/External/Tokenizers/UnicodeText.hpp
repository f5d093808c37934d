#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace hollowfen::tokenizers {

// Small Unicode helpers the tokenizer components share. Texts are UTF-8.

// The user-perceived characters of the text, as views into it.
std::vector<std::string_view> characters(std::string_view text);
// The first scalar of a character; 0 for an empty text.
char32_t firstScalar(std::string_view character);
// The CJK ideograph blocks that BERT puts spaces around.
bool isChineseScalar(char32_t scalar);
// Any Unicode punctuation category (Pc Pd Ps Pe Pi Pf Po).
bool isPunctuationScalar(char32_t scalar);
// The text unchanged when it is valid UTF-8, otherwise with every ill-formed
// sequence replaced by U+FFFD.
std::string validUTF8(std::string_view text);

}  // namespace hollowfen::tokenizers
