#include "QuillaryCore/YouTube/YtDlpJSON.hpp"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "Platform/Unicode/Whitespace.hpp"

namespace quillary::YtDlpJSON {

std::optional<Object> parseObject(std::string_view text) {
    nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_object()) return std::nullopt;
    try {
        return JSONValue::fromJSON(json).asObject();
    } catch (const JSONValueError&) {
        return std::nullopt;
    }
}

std::vector<Object> parseLines(std::string_view text) {
    std::vector<Object> objects;
    for (const std::string& line : lines(text)) {
        std::string trimmed = platform::unicode::trimmingWhitespaceAndNewlines(line);
        if (trimmed.empty()) continue;
        if (auto parsed = parseObject(trimmed)) objects.push_back(std::move(*parsed));
    }
    return objects;
}

std::vector<std::string> lines(std::string_view text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n' && text[i] != '\r') continue;
        out.emplace_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) out.emplace_back(text.substr(start));
    return out;
}

const std::string* text(const Object& object, const std::string& key) {
    auto found = object.find(key);
    if (found == object.end() || found->second.kind() != JSONValue::Kind::string) return nullptr;
    return &found->second.asString();
}

std::optional<double> number(const Object& object, const std::string& key) {
    auto found = object.find(key);
    if (found == object.end() || found->second.kind() != JSONValue::Kind::number) return std::nullopt;
    return found->second.asNumber();
}

std::optional<double> numericText(std::string_view text) {
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front())) ||
        std::isspace(static_cast<unsigned char>(text.back()))) {
        return std::nullopt;
    }
    std::string copy(text);
    char* end = nullptr;
    errno = 0;
    double value = std::strtod(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size() || errno == ERANGE) return std::nullopt;
    return value;
}

std::optional<double> numeric(const Object& object, const std::string& key) {
    if (auto value = number(object, key)) return value;
    if (const std::string* value = text(object, key)) return numericText(*value);
    return std::nullopt;
}

const Object* object(const Object& object, const std::string& key) {
    auto found = object.find(key);
    if (found == object.end() || found->second.kind() != JSONValue::Kind::object) return nullptr;
    return &found->second.asObject();
}

const JSONValue::Array* array(const Object& object, const std::string& key) {
    auto found = object.find(key);
    if (found == object.end() || found->second.kind() != JSONValue::Kind::array) return nullptr;
    return &found->second.asArray();
}

}  // namespace quillary::YtDlpJSON
