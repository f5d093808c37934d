#pragma once

#include <cstdint>

namespace quillary::BackfillPlanner {

// How many deferred episodes to release: enough to bring the show's
// in-flight episodes up to the batch size, no more than are deferred, never
// below 0.
std::int64_t toEnqueue(std::int64_t batchSize, std::int64_t activeCampaignCount, std::int64_t remainingDeferred);

}  // namespace quillary::BackfillPlanner
