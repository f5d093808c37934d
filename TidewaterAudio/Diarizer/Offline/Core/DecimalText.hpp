#pragma once

#include <string>

namespace tidewater {

// The shortest decimal that reads back to the same value at its precision;
// whole numbers keep ".0" ("2.0"), tiny and huge ones use an exponent ("1e-05").
std::string decimalText(double value);
std::string decimalText(float value);

}  // namespace tidewater
