#include "QuillaryCore/Instagram/InstagramRate.hpp"

#include <fmt/format.h>

namespace quillary {
namespace {

// The shortest text that reads back as the same number, with at least one
// digit after the point ("6.0", not "6").
std::string decimalText(double value) {
    std::string text = fmt::format("{}", value);
    if (text.find_first_of(".eEni") == std::string::npos) text += ".0";
    return text;
}

}  // namespace

std::string rawValue(InstagramRate rate) {
    switch (rate) {
        case InstagramRate::careful: return "careful";
        case InstagramRate::normal: return "normal";
        case InstagramRate::brisk: return "brisk";
    }
    return "";
}

std::optional<InstagramRate> instagramRate(std::string_view text) {
    for (auto rate : allInstagramRates) {
        if (rawValue(rate) == text) return rate;
    }
    return std::nullopt;
}

SecondsRange baseRange(InstagramRate rate) {
    switch (rate) {
        case InstagramRate::careful: return {10.0, 20.0};
        case InstagramRate::normal: return {6.0, 12.0};
        case InstagramRate::brisk: return {4.0, 8.0};
    }
    return {};
}

std::string sleepRequestArgument(InstagramRate rate) {
    const SecondsRange range = baseRange(rate);
    return decimalText(range.lower) + "-" + decimalText(range.upper);
}

}  // namespace quillary
