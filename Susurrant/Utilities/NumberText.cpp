#include "Susurrant/Utilities/NumberText.hpp"

#include <fmt/format.h>

namespace susurrant {

std::string doubleText(double value) {
    std::string text = fmt::format("{}", value);
    if (text.find_first_of(".eEni") == std::string::npos) text += ".0";
    return text;
}

std::string twoDecimals(double value) { return fmt::format("{:.2f}", value); }

}  // namespace susurrant
