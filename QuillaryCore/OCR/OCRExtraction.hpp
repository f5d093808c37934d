#pragma once

#include <string>
#include <string_view>
#include <vector>

// Hashtags, mentions and web links in recognised text, each once, in text
// order. Never fail.
namespace quillary::OCRExtraction {

std::vector<std::string> hashtags(std::string_view text);  // lower-case, without "#"
std::vector<std::string> mentions(std::string_view text);  // lower-case, with "@"
std::vector<std::string> urls(std::string_view text);      // http and https only

}  // namespace quillary::OCRExtraction
