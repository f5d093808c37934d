#pragma once

#include <optional>
#include <string_view>

namespace platform::coreml {

// Element types a program names. The executor keeps every floating type in
// single precision and every integer and boolean type in 32-bit integers;
// the type itself is kept so casts and outputs round as the program says.
enum class ElementType {
    fp16, fp32, fp64, bf16,
    int4, int8, int16, int32, int64,
    uint1, uint2, uint3, uint4, uint6, uint8, uint16, uint32, uint64,
    boolean, string,
};

std::optional<ElementType> parseElementType(std::string_view name);
std::string_view elementTypeName(ElementType type);
bool isFloatType(ElementType type);
bool isIntegerType(ElementType type);
// Bits one element takes in a weight file.
int bitWidth(ElementType type);

}  // namespace platform::coreml
