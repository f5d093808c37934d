#include "AudioCommon/Tokenizer/ByteLevelTables.hpp"

#include "Platform/Unicode/Characters.hpp"

namespace audiocommon {
namespace {

bool keepsItsCodePoint(int byte) {
    return (byte >= 0x21 && byte <= 0x7E) || (byte >= 0xA1 && byte <= 0xAC) || (byte >= 0xAE && byte <= 0xFF);
}

ByteLevelTables build() {
    ByteLevelTables tables;
    char32_t next = 0x100;
    for (int byte = 0; byte < 256; ++byte) {
        char32_t character = keepsItsCodePoint(byte) ? static_cast<char32_t>(byte) : next++;
        platform::unicode::appendUTF8(tables.byteToUnicode[byte], character);
        tables.unicodeToByte[character] = static_cast<unsigned char>(byte);
    }
    return tables;
}

}  // namespace

const ByteLevelTables& ByteLevelTables::shared() {
    static const ByteLevelTables tables = build();
    return tables;
}

}  // namespace audiocommon
