#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "QuillaryCore/Models/WatchTerm.hpp"
#include "QuillaryCore/Knowledge/WatchlistHit.hpp"

namespace quillary::KeywordWatch {

// Every match of every enabled term, term by term in list order and within a
// term left to right. Literal terms match at the start of a word, ignoring
// case; regular-expression terms are used as written, ignoring case. A term
// that does not compile is logged and skipped. Offsets and the snippet
// radius count UTF-16 code units.
std::vector<WatchlistHit> evaluate(std::string_view text, const std::vector<WatchTerm>& terms,
                                   std::int32_t snippetRadius);

}  // namespace quillary::KeywordWatch
