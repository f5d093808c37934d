#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "QuillaryCore/Models/BackfillPolicy.hpp"

// Numbers released back-catalogue episodes so that the queue takes them in
// the chosen order ahead of other pending episodes of the same priority.
namespace quillary::BackfillSeqAssigner {

// "oldest_first" numbers the oldest date first, any other order the newest;
// equal dates keep their order. The first gets `base`, the next base + 1 …
std::map<std::string, std::int64_t> assign(std::vector<GuidAndDate> episodes, const std::string& order,
                                           std::int64_t base);

}  // namespace quillary::BackfillSeqAssigner
