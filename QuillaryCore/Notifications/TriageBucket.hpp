#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace quillary {

// The notification centre's three segments. `newItems` is the case whose raw
// value is "new" (a keyword in C++).
enum class TriageBucket { needsAction, newItems, done };

const std::array<TriageBucket, 3>& allTriageBuckets();
std::string_view rawValue(TriageBucket bucket);
std::optional<TriageBucket> triageBucketFromRawValue(std::string_view text);
// The English display text, also the key of its translations.
std::string_view localizationKey(TriageBucket bucket);

}  // namespace quillary
