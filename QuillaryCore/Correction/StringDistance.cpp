#include "QuillaryCore/Correction/StringDistance.hpp"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "Platform/Unicode/CaseMapping.hpp"
#include "Platform/Unicode/Characters.hpp"
#include "Platform/Unicode/Normalization.hpp"

namespace quillary::StringDistance {
namespace {

// Characters in composed form, so canonically equivalent ones compare equal.
std::vector<std::string> comparableCharacters(std::string_view text) {
    std::vector<std::string> characters;
    std::string folded = platform::unicode::lowercased(platform::unicode::foldDiacritics(text));
    for (const std::string& character : platform::unicode::graphemeClusters(folded)) {
        characters.push_back(platform::unicode::nfc(character));
    }
    return characters;
}

}  // namespace

int levenshtein(std::string_view a, std::string_view b, int max) {
    const int bound = std::max(max, 0);
    const auto first = comparableCharacters(a);
    const auto second = comparableCharacters(b);
    const int m = static_cast<int>(first.size());
    const int n = static_cast<int>(second.size());
    if (m == 0) return n <= bound ? n : bound + 1;
    if (n == 0) return m <= bound ? m : bound + 1;
    if (std::abs(m - n) > bound) return bound + 1;

    std::vector<int> previous(static_cast<size_t>(n) + 1);
    std::vector<int> current(static_cast<size_t>(n) + 1);
    for (int j = 0; j <= n; ++j) previous[static_cast<size_t>(j)] = j;
    for (int i = 1; i <= m; ++i) {
        current[0] = i;
        int rowMinimum = current[0];
        for (int j = 1; j <= n; ++j) {
            const int substitution = first[static_cast<size_t>(i - 1)] == second[static_cast<size_t>(j - 1)] ? 0 : 1;
            current[static_cast<size_t>(j)] = std::min({previous[static_cast<size_t>(j)] + 1,
                                                        current[static_cast<size_t>(j - 1)] + 1,
                                                        previous[static_cast<size_t>(j - 1)] + substitution});
            rowMinimum = std::min(rowMinimum, current[static_cast<size_t>(j)]);
        }
        if (rowMinimum > bound) return bound + 1;
        std::swap(previous, current);
    }
    const int distance = previous[static_cast<size_t>(n)];
    return distance <= bound ? distance : bound + 1;
}

}  // namespace quillary::StringDistance
