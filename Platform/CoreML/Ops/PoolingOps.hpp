#pragma once

namespace platform::coreml {

class OpRegistry;

// avg_pool and max_pool over one or two spatial dimensions.
void registerPoolingOps(OpRegistry& registry);

}  // namespace platform::coreml
