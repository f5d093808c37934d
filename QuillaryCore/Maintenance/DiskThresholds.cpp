#include "QuillaryCore/Maintenance/DiskThresholds.hpp"

namespace quillary::DiskThresholds {

std::string_view rawValue(Violation violation) {
    switch (violation) {
        case Violation::hudNotPositive: return "hudNotPositive";
        case Violation::hudAbovePause: return "hudAbovePause";
        case Violation::modalNotPositive: return "modalNotPositive";
        case Violation::modalAboveHud: return "modalAboveHud";
    }
    return "hudNotPositive";
}

std::optional<Violation> violationFromRawValue(std::string_view text) {
    for (Violation v : {Violation::hudNotPositive, Violation::hudAbovePause, Violation::modalNotPositive,
                        Violation::modalAboveHud}) {
        if (rawValue(v) == text) return v;
    }
    return std::nullopt;
}

Resolution resolve(std::int64_t hudGb, std::int64_t modalGb, std::int64_t pauseGb) {
    Resolution result;
    if (hudGb < lowestValidGb) {
        result.violations.push_back(Violation::hudNotPositive);
        result.hudGb = lowestValidGb;
    } else if (pauseGb >= lowestValidGb && pauseGb < hudGb) {
        result.violations.push_back(Violation::hudAbovePause);
        result.hudGb = lowestValidGb;
    } else {
        result.hudGb = hudGb;
    }

    if (modalGb < lowestValidGb) {
        result.violations.push_back(Violation::modalNotPositive);
        result.modalGb = lowestValidGb;
    } else if (hudGb >= lowestValidGb && hudGb < modalGb) {
        result.violations.push_back(Violation::modalAboveHud);
        result.modalGb = lowestValidGb;
    } else {
        result.modalGb = result.hudGb >= modalGb ? modalGb : lowestValidGb;
    }
    return result;
}

}  // namespace quillary::DiskThresholds
