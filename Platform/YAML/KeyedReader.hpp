#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/YAML/DecodingError.hpp"
#include "Platform/YAML/Node.hpp"

namespace platform::yaml {

// Conversions of one node to a value; each throws DecodingError (type
// mismatch) naming `path` when the node is not of that type. Any scalar but
// null is acceptable text, taken as written.
std::string readText(const Node& node, const CodingPath& path);
const std::vector<Node>& readSequence(const Node& node, const CodingPath& path);
const std::vector<Node::Entry>& readMapping(const Node& node, const CodingPath& path);
bool readBoolean(const Node& node, const CodingPath& path);
std::int64_t readInteger(const Node& node, const CodingPath& path);
// An integer or a real.
double readReal(const Node& node, const CodingPath& path);
std::vector<std::string> readTextList(const Node& node, const CodingPath& path);
std::map<std::string, bool> readBooleanMap(const Node& node, const CodingPath& path);

// `path` followed by a sequence index or a mapping key.
CodingPath indexPath(const CodingPath& path, std::size_t index);
CodingPath keyPath(const CodingPath& path, std::string key);

// Reads the keys of one mapping. Keys it is not asked for are ignored. A key
// whose value is null counts as missing for the optional readers.
class KeyedReader {
public:
    // Throws DecodingError when `node` is not a mapping.
    KeyedReader(const Node& node, CodingPath path);

    const CodingPath& codingPath() const { return path_; }
    CodingPath pathTo(std::string_view key) const;

    // Present at all, null included.
    bool contains(std::string_view key) const { return mapping_->contains(key); }
    // The value when present and not null, else nullptr.
    const Node* value(std::string_view key) const;

    std::optional<std::string> text(std::string_view key) const;
    std::optional<bool> boolean(std::string_view key) const;
    std::optional<std::int64_t> integer(std::string_view key) const;
    std::optional<double> real(std::string_view key) const;
    std::optional<std::vector<std::string>> textList(std::string_view key) const;
    std::optional<std::map<std::string, bool>> booleanMap(std::string_view key) const;

    // Throw DecodingError (key not found, or value not found for null).
    const Node& requiredValue(std::string_view key) const;
    std::string requiredText(std::string_view key) const;
    bool requiredBoolean(std::string_view key) const;
    std::int64_t requiredInteger(std::string_view key) const;
    double requiredReal(std::string_view key) const;

private:
    const Node* mapping_;
    CodingPath path_;
};

}  // namespace platform::yaml
