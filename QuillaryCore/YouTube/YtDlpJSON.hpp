#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "QuillaryCore/Events/JSONValue.hpp"

// Reading what yt-dlp prints: objects of JSON values and their members.
namespace quillary::YtDlpJSON {

using Object = JSONValue::Object;

// The text as one JSON object; nothing for anything else.
std::optional<Object> parseObject(std::string_view text);
// One object per line; blank lines and lines that are no object are skipped.
std::vector<Object> parseLines(std::string_view text);
// The pieces of a text between line breaks ("\n", "\r\n" or "\r").
std::vector<std::string> lines(std::string_view text);

// The member when it is a JSON string (an empty one included).
const std::string* text(const Object& object, const std::string& key);
// The member when it is a JSON number.
std::optional<double> number(const Object& object, const std::string& key);
// A JSON number, or a JSON string that is a decimal number over its whole
// length with no blanks around it.
std::optional<double> numeric(const Object& object, const std::string& key);
std::optional<double> numericText(std::string_view text);
// The member when it is a JSON object or array.
const Object* object(const Object& object, const std::string& key);
const JSONValue::Array* array(const Object& object, const std::string& key);

}  // namespace quillary::YtDlpJSON
