#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <string>

namespace platform::coreml {

// Time spent per operation type over every program run in the process, kept
// only when QUILLARY_OP_PROFILE=1 (read once), for finding where a model's
// time goes. Off, it costs one branch per operation.
class OpProfile {
public:
    struct Entry {
        double milliseconds = 0;
        std::int64_t calls = 0;
    };

    static bool enabled();
    static void record(const std::string& operation, std::chrono::steady_clock::duration spent);
    static std::map<std::string, Entry> snapshot();
    static void reset();
};

}  // namespace platform::coreml
