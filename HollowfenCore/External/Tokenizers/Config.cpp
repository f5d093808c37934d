#include "HollowfenCore/External/Tokenizers/Config.hpp"

#include <algorithm>
#include <cctype>

namespace hollowfen::tokenizers {
namespace {

bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
char lower(char c) { return isUpper(c) ? static_cast<char>(c - 'A' + 'a') : c; }

const nlohmann::json* member(const nlohmann::json& object, std::string_view key) {
    auto found = object.find(std::string(key));
    return found == object.end() ? nullptr : &*found;
}

}  // namespace

std::string Config::snakeCased(std::string_view key) {
    std::string out;
    out.reserve(key.size() + 4);
    for (std::size_t i = 0; i < key.size(); ++i) {
        char c = key[i];
        if (isUpper(c) && i > 0 && !isUpper(key[i - 1])) out += '_';
        out += lower(c);
    }
    return out;
}

Config Config::operator[](std::string_view key) const {
    if (!isObject()) return {};
    if (const auto* found = member(*node_, key)) return Config(*found);
    std::string snake = snakeCased(key);
    if (snake == key) return {};
    if (const auto* found = member(*node_, snake)) return Config(*found);
    return {};
}

std::vector<Config> Config::elements() const {
    std::vector<Config> out;
    if (!isArray()) return out;
    out.reserve(node_->size());
    for (const auto& element : *node_) out.emplace_back(element);
    return out;
}

std::optional<std::string> Config::string() const {
    if (node_ == nullptr || !node_->is_string()) return std::nullopt;
    return node_->get<std::string>();
}

std::optional<std::int64_t> Config::integer() const {
    if (node_ == nullptr) return std::nullopt;
    if (node_->is_number_unsigned()) {
        auto value = node_->get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
        return static_cast<std::int64_t>(value);
    }
    if (node_->is_number_integer()) return node_->get<std::int64_t>();
    return std::nullopt;
}

std::optional<double> Config::number() const {
    if (node_ == nullptr || !node_->is_number()) return std::nullopt;
    return node_->get<double>();
}

std::optional<bool> Config::boolean() const {
    if (node_ == nullptr) return std::nullopt;
    if (node_->is_boolean()) return node_->get<bool>();
    if (auto value = integer()) return *value == 1;
    if (!node_->is_string()) return std::nullopt;
    std::string text = node_->get<std::string>();
    std::transform(text.begin(), text.end(), text.begin(), [](char c) { return lower(c); });
    if (text == "true" || text == "t" || text == "1") return true;
    if (text == "false" || text == "f" || text == "0") return false;
    return std::nullopt;
}

}  // namespace hollowfen::tokenizers
