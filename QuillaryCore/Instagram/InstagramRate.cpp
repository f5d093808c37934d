#include "QuillaryCore/Instagram/InstagramRate.hpp"

namespace quillary {

std::string rawValue(InstagramRate rate) {
    switch (rate) {
        case InstagramRate::careful: return "careful";
        case InstagramRate::normal: return "normal";
        case InstagramRate::brisk: return "brisk";
    }
    return "";
}

std::optional<InstagramRate> instagramRate(std::string_view text) {
    for (auto rate : {InstagramRate::careful, InstagramRate::normal, InstagramRate::brisk}) {
        if (rawValue(rate) == text) return rate;
    }
    return std::nullopt;
}

std::string sleepRequestArgument(InstagramRate rate) {
    switch (rate) {
        case InstagramRate::careful: return "10.0-20.0";
        case InstagramRate::normal: return "6.0-12.0";
        case InstagramRate::brisk: return "4.0-8.0";
    }
    return "";
}

}  // namespace quillary
