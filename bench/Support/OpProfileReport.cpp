#include "bench/Support/OpProfileReport.hpp"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "Platform/CoreML/MIL/OpProfile.hpp"

namespace bench {

void printOpProfile(const std::string& what, int calls) {
    using platform::coreml::OpProfile;
    if (!OpProfile::enabled()) return;
    std::vector<std::pair<std::string, OpProfile::Entry>> entries;
    double total = 0;
    for (const auto& entry : OpProfile::snapshot()) {
        entries.push_back(entry);
        total += entry.second.milliseconds;
    }
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.second.milliseconds > b.second.milliseconds; });
    std::printf("    %s, per call (%.1f ms in operations):\n", what.c_str(), total / std::max(1, calls));
    for (const auto& [operation, entry] : entries) {
        if (entry.milliseconds < 0.01 * total) continue;
        std::printf("      %-28s %9.2f ms %5.1f %%  (%lld calls)\n", operation.c_str(), entry.milliseconds / calls,
                    100 * entry.milliseconds / total, static_cast<long long>(entry.calls / calls));
    }
    OpProfile::reset();
}

}  // namespace bench
