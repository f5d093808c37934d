#pragma once

#include <string>

namespace tidewater {

// The shortest decimal text that reads back to the same value, always with a
// fractional part or an exponent: 1.5 → "1.5", 2 → "2.0", −5 → "-5.0".
std::string shortestText(double value);
std::string shortestText(float value);

}  // namespace tidewater
