#include "QuillaryCore/Models/BackfillSeqAssigner.hpp"

#include <algorithm>

namespace quillary::BackfillSeqAssigner {

std::map<std::string, std::int64_t> assign(std::vector<GuidAndDate> episodes, const std::string& order,
                                           std::int64_t base) {
    const bool oldestFirst = order == "oldest_first";
    std::stable_sort(episodes.begin(), episodes.end(), [oldestFirst](const GuidAndDate& a, const GuidAndDate& b) {
        return oldestFirst ? a.second < b.second : a.second > b.second;
    });
    std::map<std::string, std::int64_t> numbers;
    std::int64_t next = base;
    for (const auto& episode : episodes) numbers[episode.first] = next++;
    return numbers;
}

}  // namespace quillary::BackfillSeqAssigner
