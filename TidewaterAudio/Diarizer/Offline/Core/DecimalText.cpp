#include "TidewaterAudio/Diarizer/Offline/Core/DecimalText.hpp"

#include <cmath>

#include <fmt/format.h>

namespace tidewater {
namespace {

std::string withPoint(std::string text, bool finite) {
    if (finite && text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

}  // namespace

std::string decimalText(double value) { return withPoint(fmt::format("{}", value), std::isfinite(value)); }

std::string decimalText(float value) { return withPoint(fmt::format("{}", value), std::isfinite(value)); }

}  // namespace tidewater
