#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "QuillaryCore/Models/BackfillMode.hpp"
#include "QuillaryCore/Models/Show.hpp"

namespace quillary {

// An episode as the back-catalogue rules see it: its guid and its
// publication-date text ("" when unknown).
using GuidAndDate = std::pair<std::string, std::string>;

// Which of a show's episodes its back-catalogue choice covers.
struct BackfillPolicy {
    BackfillMode mode = BackfillMode::all;
    std::int64_t n = 0;
    std::string sinceDate;     // YYYY-MM-DD…
    std::string subscribedAt;  // the show's date added; empty for a campaign

    // From the show's back-catalogue fields; an unknown mode text means all.
    static BackfillPolicy forShow(const Show& show);

    // The guids in scope; never fails. Dates compare as texts.
    std::set<std::string> inScopeGuids(const std::vector<GuidAndDate>& episodes) const;

    // At least ten characters whose first ten are parts of 4, 2 and 2
    // numeric characters (any Unicode number, not only 0-9) joined by "-".
    // The values are not range-checked.
    static bool isValidISODate(const std::string& text);

    bool operator==(const BackfillPolicy&) const = default;
};

}  // namespace quillary
