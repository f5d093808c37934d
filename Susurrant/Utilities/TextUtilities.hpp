#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace susurrant {

// How repetitive decoded output is: its bytes over their raw DEFLATE size.
struct TextUtilities {
    // Tokens as little-endian 32-bit integers.
    static float compressionRatio(const std::vector<std::int64_t>& tokens);
    // UTF-8 bytes; an empty or ill-formed text gives infinity.
    static float compressionRatio(const std::string& text);
};

}  // namespace susurrant
