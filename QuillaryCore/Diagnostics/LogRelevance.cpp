#include "QuillaryCore/Diagnostics/LogRelevance.hpp"

#include <algorithm>
#include <cmath>

#include "Platform/Unicode/CaseMapping.hpp"
#include "Platform/Unicode/Whitespace.hpp"

namespace quillary::LogRelevance {
namespace {

bool mentions(const LogLine& line, const std::string& needle) {
    using platform::unicode::lowercased;
    if (lowercased(line.message).find(needle) != std::string::npos) return true;
    return std::any_of(line.context.begin(), line.context.end(), [&](const auto& pair) {
        return lowercased(pair.second).find(needle) != std::string::npos;
    });
}

double secondsSinceEpoch(std::chrono::system_clock::time_point date) {
    return std::chrono::duration<double>(date.time_since_epoch()).count();
}

}  // namespace

std::vector<LogLine> relevantLines(const std::vector<LogLine>& lines, double createdAt,
                                   const std::optional<std::string>& showSlug, double window) {
    std::string needle = showSlug ? platform::unicode::lowercased(platform::unicode::trimmingWhitespaceAndNewlines(*showSlug)) : std::string();
    std::vector<LogLine> selected;
    for (const LogLine& line : lines) {
        bool inWindow = std::fabs(secondsSinceEpoch(line.date) - createdAt) <= window;
        if (inWindow || (!needle.empty() && mentions(line, needle))) selected.push_back(line);
    }
    std::stable_sort(selected.begin(), selected.end(),
                     [](const LogLine& a, const LogLine& b) { return a.date > b.date; });
    return selected;
}

}  // namespace quillary::LogRelevance
