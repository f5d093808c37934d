#pragma once

namespace platform::coreml {

class OpRegistry;

// Lists of tensors, as while_loop bodies build them: make_list, list_length,
// list_write, list_read, list_gather and list_scatter.
void registerListOps(OpRegistry& registry);

}  // namespace platform::coreml
