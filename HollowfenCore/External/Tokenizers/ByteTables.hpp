#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace hollowfen::tokenizers {

class SplitPattern;

// GPT-2's byte-level mapping between the 256 byte values and 256 printable
// characters, built once on first use.
const std::array<std::string, 256>& byteEncoder();
// The byte of one character of that mapping; none for any other character.
std::optional<std::uint8_t> byteDecoder(char32_t character);

// The text with every byte replaced by its byte-level character.
std::string byteLevelEncoded(std::string_view text);

// The byte-level split pattern of GPT-2, compiled once.
const SplitPattern& byteLevelPattern();

}  // namespace hollowfen::tokenizers
