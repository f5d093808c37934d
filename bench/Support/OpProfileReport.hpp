#pragma once

#include <string>

namespace bench {

// With QUILLARY_OP_PROFILE=1: prints where the calls since the last report
// spent their time, by operation type, per call, and starts counting anew.
void printOpProfile(const std::string& what, int calls);

}  // namespace bench
