#pragma once

#include <cstdint>

#include "Platform/CoreML/Float16.hpp"

namespace hollowfen {

// One IEEE half-precision value, kept as its 16 bits so that a fill writes
// exactly the pattern asked for (negative infinity is 0xFC00).
struct Float16 {
    std::uint16_t bits = 0;

    static Float16 fromFloat(float value) { return Float16{platform::coreml::floatToHalf(value)}; }
    float toFloat() const { return platform::coreml::halfToFloat(bits); }
    bool operator==(const Float16&) const = default;
};

}  // namespace hollowfen
