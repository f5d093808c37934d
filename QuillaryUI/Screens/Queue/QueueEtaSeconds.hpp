#pragma once

#include <optional>
#include <string_view>

// The remaining time a row's ETA text stands for, so the table orders
// "9m" before "10m".
namespace quillary::ui::QueueEtaSeconds {

// "1h 18m", "3m 40s", "45s", "~20m" (an approximate value counts as it
// reads); none for "—" or any other text.
std::optional<double> parse(std::string_view eta);

}  // namespace quillary::ui::QueueEtaSeconds
