#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "QuillaryCore/Models/WatchTerm.hpp"
#include "QuillaryCore/Knowledge/KeywordHit.hpp"
#include "QuillaryCore/Knowledge/WatchlistHit.hpp"

namespace quillary::KeywordWatch {

// Every match of every enabled term, term by term in list order and within a
// term left to right. Literal terms match at the start of a word, ignoring
// case; regular-expression terms are used as written, ignoring case. A term
// that does not compile is logged and skipped. Offsets and the snippet
// radius count UTF-16 code units.
std::vector<WatchlistHit> evaluate(std::string_view text, const std::vector<WatchTerm>& terms,
                                   std::int32_t snippetRadius);

// One hit per keyword that occurs, in keyword order (a keyword given twice
// gives two hits); empty keywords are skipped. Letter case never matters.
// Whole words: the keyword taken literally between two word boundaries, so a
// keyword ending in "+" needs a word character after it. Otherwise every
// occurrence, left to right, without overlap. Ranges count user-perceived
// characters; a match that would split one is left out.
std::vector<KeywordHit> matches(std::string_view text, const std::vector<std::string>& keywords, bool wholeWord);

}  // namespace quillary::KeywordWatch
