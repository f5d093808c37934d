#include "HollowfenCore/External/Tokenizers/ByteTables.hpp"

#include <vector>

#include "HollowfenCore/External/Tokenizers/TextSplitting.hpp"
#include "Platform/Unicode/Characters.hpp"

namespace hollowfen::tokenizers {
namespace {

// The highest code point the mapping uses: U+0100 plus the 68 unprintable bytes.
constexpr char32_t kLastMappedCharacter = 0x143;

bool isPrintableByte(int byte) {
    return (byte >= 33 && byte <= 126) || (byte >= 161 && byte <= 172) || (byte >= 174 && byte <= 255);
}

std::array<char32_t, 256> byteCharacters() {
    std::array<char32_t, 256> characters{};
    char32_t next = 0x100;
    for (int byte = 0; byte < 256; ++byte) {
        characters[static_cast<std::size_t>(byte)] = isPrintableByte(byte) ? static_cast<char32_t>(byte) : next++;
    }
    return characters;
}

struct Tables {
    std::array<std::string, 256> encoder;
    std::vector<int> decoder = std::vector<int>(kLastMappedCharacter + 1, -1);

    Tables() {
        auto characters = byteCharacters();
        for (std::size_t byte = 0; byte < 256; ++byte) {
            platform::unicode::appendUTF8(encoder[byte], characters[byte]);
            decoder[characters[byte]] = static_cast<int>(byte);
        }
    }
};

const Tables& tables() {
    static const Tables instance;
    return instance;
}

}  // namespace

const std::array<std::string, 256>& byteEncoder() { return tables().encoder; }

std::optional<std::uint8_t> byteDecoder(char32_t character) {
    if (character > kLastMappedCharacter) return std::nullopt;
    int byte = tables().decoder[character];
    if (byte < 0) return std::nullopt;
    return static_cast<std::uint8_t>(byte);
}

std::string byteLevelEncoded(std::string_view text) {
    const auto& encoder = byteEncoder();
    std::string out;
    out.reserve(text.size() * 2);
    for (char c : text) out += encoder[static_cast<unsigned char>(c)];
    return out;
}

const SplitPattern& byteLevelPattern() {
    static const SplitPattern pattern =
        SplitPattern::regex(R"('s|'t|'re|'ve|'m|'ll|'d| ?\p{L}+| ?\p{N}+| ?[^\s\p{L}\p{N}]+|\s+(?!\S)|\s+)");
    return pattern;
}

}  // namespace hollowfen::tokenizers
