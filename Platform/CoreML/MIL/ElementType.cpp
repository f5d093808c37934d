#include "Platform/CoreML/MIL/ElementType.hpp"

#include <array>
#include <utility>

namespace platform::coreml {

namespace {

constexpr std::array<std::pair<std::string_view, ElementType>, 20> names{{
    {"fp16", ElementType::fp16},     {"fp32", ElementType::fp32},     {"fp64", ElementType::fp64},
    {"bf16", ElementType::bf16},     {"int4", ElementType::int4},     {"int8", ElementType::int8},
    {"int16", ElementType::int16},   {"int32", ElementType::int32},   {"int64", ElementType::int64},
    {"uint1", ElementType::uint1},   {"uint2", ElementType::uint2},   {"uint3", ElementType::uint3},
    {"uint4", ElementType::uint4},   {"uint6", ElementType::uint6},   {"uint8", ElementType::uint8},
    {"uint16", ElementType::uint16}, {"uint32", ElementType::uint32}, {"uint64", ElementType::uint64},
    {"bool", ElementType::boolean},  {"string", ElementType::string},
}};

}  // namespace

std::optional<ElementType> parseElementType(std::string_view name) {
    for (const auto& [text, type] : names) {
        if (text == name) return type;
    }
    return std::nullopt;
}

std::string_view elementTypeName(ElementType type) {
    for (const auto& [text, candidate] : names) {
        if (candidate == type) return text;
    }
    return "unknown";
}

bool isFloatType(ElementType type) {
    return type == ElementType::fp16 || type == ElementType::fp32 || type == ElementType::fp64 ||
           type == ElementType::bf16;
}

bool isIntegerType(ElementType type) { return !isFloatType(type) && type != ElementType::boolean && type != ElementType::string; }

int bitWidth(ElementType type) {
    switch (type) {
        case ElementType::uint1: return 1;
        case ElementType::uint2: return 2;
        case ElementType::uint3: return 3;
        case ElementType::int4:
        case ElementType::uint4: return 4;
        case ElementType::uint6: return 6;
        case ElementType::int8:
        case ElementType::uint8:
        case ElementType::boolean: return 8;
        case ElementType::fp16:
        case ElementType::bf16:
        case ElementType::int16:
        case ElementType::uint16: return 16;
        case ElementType::fp32:
        case ElementType::int32:
        case ElementType::uint32: return 32;
        case ElementType::fp64:
        case ElementType::int64:
        case ElementType::uint64: return 64;
        case ElementType::string: return 0;
    }
    return 0;
}

}  // namespace platform::coreml
