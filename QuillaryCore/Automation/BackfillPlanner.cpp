#include "QuillaryCore/Automation/BackfillPlanner.hpp"

#include <algorithm>

namespace quillary::BackfillPlanner {

std::int64_t toEnqueue(std::int64_t batchSize, std::int64_t activeCampaignCount, std::int64_t remainingDeferred) {
    // Compared first, so a stored batch size far below zero cannot overflow.
    if (batchSize <= activeCampaignCount) return 0;
    return std::max<std::int64_t>(0, std::min(batchSize - activeCampaignCount, remainingDeferred));
}

}  // namespace quillary::BackfillPlanner
