#include "Platform/YAML/KeyedReader.hpp"

#include <fmt/format.h>

namespace platform::yaml {
namespace {

[[noreturn]] void mismatch(const Node& node, const CodingPath& path, std::string_view expected) {
    std::string found(kindName(node));
    if (node.isScalar() && !node.isNull()) found += fmt::format(" (\"{}\")", node.scalarText());
    throw DecodingError(DecodingError::Kind::typeMismatch, path, fmt::format("Expected {}, found {}", expected, found));
}

}  // namespace

CodingPath keyPath(const CodingPath& path, std::string key) {
    CodingPath result = path;
    result.push_back(std::move(key));
    return result;
}

CodingPath indexPath(const CodingPath& path, std::size_t index) { return keyPath(path, std::to_string(index)); }

const std::vector<Node>& readSequence(const Node& node, const CodingPath& path) {
    if (!node.isSequence()) mismatch(node, path, "a list");
    return node.items();
}

const std::vector<Node::Entry>& readMapping(const Node& node, const CodingPath& path) {
    if (!node.isMapping()) mismatch(node, path, "a mapping");
    return node.entries();
}

std::string readText(const Node& node, const CodingPath& path) {
    if (!node.isScalar() || node.isNull()) mismatch(node, path, "text");
    return node.scalarText();
}

bool readBoolean(const Node& node, const CodingPath& path) {
    if (node.isScalar() && node.scalarType() == ScalarType::boolean) {
        if (auto value = parseBoolean(node.scalarText())) return *value;
    }
    mismatch(node, path, "true or false");
}

std::int64_t readInteger(const Node& node, const CodingPath& path) {
    if (node.isScalar() && node.scalarType() == ScalarType::integer) {
        if (auto value = parseInteger(node.scalarText())) return *value;
        throw DecodingError(DecodingError::Kind::dataCorrupted, path,
                            fmt::format("The number {} does not fit in 64 bits", node.scalarText()));
    }
    mismatch(node, path, "a whole number");
}

double readReal(const Node& node, const CodingPath& path) {
    bool numeric = node.isScalar() &&
                   (node.scalarType() == ScalarType::real || node.scalarType() == ScalarType::integer);
    if (numeric) {
        if (auto value = parseReal(node.scalarText())) return *value;
        throw DecodingError(DecodingError::Kind::dataCorrupted, path,
                            fmt::format("The number {} is out of range", node.scalarText()));
    }
    mismatch(node, path, "a number");
}

std::vector<std::string> readTextList(const Node& node, const CodingPath& path) {
    const auto& items = readSequence(node, path);
    std::vector<std::string> values;
    for (std::size_t i = 0; i < items.size(); ++i) values.push_back(readText(items[i], indexPath(path, i)));
    return values;
}

std::map<std::string, bool> readBooleanMap(const Node& node, const CodingPath& path) {
    std::map<std::string, bool> values;
    for (const auto& [key, value] : readMapping(node, path)) values[key] = readBoolean(value, keyPath(path, key));
    return values;
}

KeyedReader::KeyedReader(const Node& node, CodingPath path) : mapping_(&node), path_(std::move(path)) {
    if (!node.isMapping()) mismatch(node, path_, "a mapping");
}

CodingPath KeyedReader::pathTo(std::string_view key) const { return keyPath(path_, std::string(key)); }

const Node* KeyedReader::value(std::string_view key) const {
    const Node* found = mapping_->find(key);
    if (found == nullptr || found->isNull()) return nullptr;
    return found;
}

std::optional<std::string> KeyedReader::text(std::string_view key) const {
    const Node* found = value(key);
    if (found == nullptr) return std::nullopt;
    return readText(*found, pathTo(key));
}

std::optional<bool> KeyedReader::boolean(std::string_view key) const {
    const Node* found = value(key);
    if (found == nullptr) return std::nullopt;
    return readBoolean(*found, pathTo(key));
}

std::optional<std::int64_t> KeyedReader::integer(std::string_view key) const {
    const Node* found = value(key);
    if (found == nullptr) return std::nullopt;
    return readInteger(*found, pathTo(key));
}

std::optional<double> KeyedReader::real(std::string_view key) const {
    const Node* found = value(key);
    if (found == nullptr) return std::nullopt;
    return readReal(*found, pathTo(key));
}

std::optional<std::vector<std::string>> KeyedReader::textList(std::string_view key) const {
    const Node* found = value(key);
    if (found == nullptr) return std::nullopt;
    return readTextList(*found, pathTo(key));
}

std::optional<std::map<std::string, bool>> KeyedReader::booleanMap(std::string_view key) const {
    const Node* found = value(key);
    if (found == nullptr) return std::nullopt;
    return readBooleanMap(*found, pathTo(key));
}

const Node& KeyedReader::requiredValue(std::string_view key) const {
    const Node* found = mapping_->find(key);
    if (found == nullptr) {
        throw DecodingError(DecodingError::Kind::keyNotFound, path_, fmt::format("The key \"{}\" is missing", key));
    }
    if (found->isNull()) {
        throw DecodingError(DecodingError::Kind::valueNotFound, pathTo(key),
                            fmt::format("The key \"{}\" has no value", key));
    }
    return *found;
}

std::string KeyedReader::requiredText(std::string_view key) const { return readText(requiredValue(key), pathTo(key)); }
bool KeyedReader::requiredBoolean(std::string_view key) const { return readBoolean(requiredValue(key), pathTo(key)); }
std::int64_t KeyedReader::requiredInteger(std::string_view key) const {
    return readInteger(requiredValue(key), pathTo(key));
}
double KeyedReader::requiredReal(std::string_view key) const { return readReal(requiredValue(key), pathTo(key)); }

}  // namespace platform::yaml
