#pragma once

#include <string>

namespace susurrant {

// The shortest text that reads back as the same double, always with a
// fractional part or exponent: 2.0, 44100.0, 533.3333333333334.
std::string doubleText(double value);

}  // namespace susurrant
