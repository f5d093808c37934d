#pragma once

#include <array>
#include <string>
#include <unordered_map>

namespace audiocommon {

// The GPT-2 byte-to-unicode table: every byte as one printable character
// (in UTF-8), and its inverse. Built once, shared by every tokenizer.
struct ByteLevelTables {
    std::array<std::string, 256> byteToUnicode;
    std::unordered_map<char32_t, unsigned char> unicodeToByte;

    static const ByteLevelTables& shared();
};

}  // namespace audiocommon
