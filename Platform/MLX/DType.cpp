#include "Platform/MLX/DType.hpp"

namespace platform::mlx {

std::size_t itemSize(Dtype dtype) {
    switch (dtype) {
    case Dtype::boolean:
    case Dtype::uint8:
    case Dtype::int8: return 1;
    case Dtype::float16:
    case Dtype::bfloat16: return 2;
    case Dtype::uint32:
    case Dtype::int32:
    case Dtype::float32: return 4;
    }
    return 4;
}

bool isFloating(Dtype dtype) {
    return dtype == Dtype::float16 || dtype == Dtype::bfloat16 || dtype == Dtype::float32;
}

bool isSignedInteger(Dtype dtype) {
    return dtype == Dtype::int8 || dtype == Dtype::int32;
}

std::string dtypeName(Dtype dtype) {
    switch (dtype) {
    case Dtype::boolean: return "bool";
    case Dtype::uint8: return "uint8";
    case Dtype::uint32: return "uint32";
    case Dtype::int8: return "int8";
    case Dtype::int32: return "int32";
    case Dtype::float16: return "float16";
    case Dtype::bfloat16: return "bfloat16";
    case Dtype::float32: return "float32";
    }
    return "unknown";
}

namespace {

int floatRank(Dtype dtype) {
    switch (dtype) {
    case Dtype::float16: return 1;
    case Dtype::bfloat16: return 1;
    case Dtype::float32: return 2;
    default: return 0;
    }
}

}  // namespace

Dtype promoteTypes(Dtype a, Dtype b) {
    if (a == b) return a;
    if (a == Dtype::boolean) return b;
    if (b == Dtype::boolean) return a;
    if (isFloating(a) || isFloating(b)) {
        if (!isFloating(a)) return b;
        if (!isFloating(b)) return a;
        if (floatRank(a) == floatRank(b)) return Dtype::float32;  // float16 with bfloat16
        return floatRank(a) > floatRank(b) ? a : b;
    }
    if (isSignedInteger(a) != isSignedInteger(b)) return Dtype::int32;
    return itemSize(a) >= itemSize(b) ? a : b;
}

}  // namespace platform::mlx
