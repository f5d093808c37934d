#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::coreml {

// Where each of `count` output positions samples along a span of `span`
// pixels (from the first pixel's centre to the last's: an input size less
// one; negative for a span read backwards), by the sampling modes the image
// operations name: STRICT_ALIGN_CORNERS, ALIGN_CORNERS, DEFAULT,
// OFFSET_CORNERS and UNALIGN_CORNERS. Points stay within the span.
std::vector<double> samplingGrid(const std::string& mode, double span, std::int64_t count);

}  // namespace platform::coreml
