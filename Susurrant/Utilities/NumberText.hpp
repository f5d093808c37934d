#pragma once

#include <string>

namespace susurrant {

// The shortest text that reads back as the same double, always with a
// fractional part or exponent: 2.0, 44100.0, 533.3333333333334.
std::string doubleText(double value);
// Fixed with two decimals, as printf's "%.2f": 0.50, 30.00, -1.25.
std::string twoDecimals(double value);

}  // namespace susurrant
