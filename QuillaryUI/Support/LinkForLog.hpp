#pragma once

#include <string>

namespace quillary::ui {

// A link as a log line may hold it: without user name, password, query and
// fragment, where tokens and tracking values travel.
std::string linkForLog(const std::string& link);

}  // namespace quillary::ui
