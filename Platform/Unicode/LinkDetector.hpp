#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::unicode {

// Web and mail links in free text, in text order, each as an absolute URL:
// "scheme://…" as written, "www.…" with "http://" in front, e-mail addresses
// as "mailto:…". Trailing punctuation and unbalanced closing brackets are
// not part of a link.
std::vector<std::string> detectLinks(std::string_view text);

}  // namespace platform::unicode
