#include "Platform/YAML/Parser.hpp"

#include <map>
#include <string>

#include <yaml.h>

#include "Platform/YAML/YAMLError.hpp"

namespace platform::yaml {
namespace {

constexpr int kMaxDepth = 256;
// libyaml drops a leading byte-order mark only when it detects the encoding
// itself; with the encoding forced it reads the mark as the first column.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// Bounds what aliases may expand to ("billion laughs").
constexpr std::size_t kMaxNodes = 1'000'000;

ScalarStyle styleOf(yaml_scalar_style_t style) {
    switch (style) {
        case YAML_SINGLE_QUOTED_SCALAR_STYLE: return ScalarStyle::singleQuoted;
        case YAML_DOUBLE_QUOTED_SCALAR_STYLE: return ScalarStyle::doubleQuoted;
        case YAML_LITERAL_SCALAR_STYLE: return ScalarStyle::literal;
        case YAML_FOLDED_SCALAR_STYLE: return ScalarStyle::folded;
        default: return ScalarStyle::plain;
    }
}

std::optional<ScalarType> standardTag(const char* tag) {
    if (tag == nullptr) return std::nullopt;
    std::string_view name(tag);
    if (name == "!" || name == YAML_STR_TAG) return ScalarType::text;
    if (name == YAML_INT_TAG) return ScalarType::integer;
    if (name == YAML_FLOAT_TAG) return ScalarType::real;
    if (name == YAML_BOOL_TAG) return ScalarType::boolean;
    if (name == YAML_NULL_TAG) return ScalarType::null;
    // Other tags carry no meaning for us; the scalar resolves as untagged.
    return std::nullopt;
}

std::size_t nodeCount(const Node& node) {
    std::size_t count = 1;
    for (const Node& item : node.items()) count += nodeCount(item);
    for (const auto& entry : node.entries()) count += 1 + nodeCount(entry.second);
    return count;
}

class Event {
public:
    Event() = default;
    ~Event() { yaml_event_delete(&event_); }
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    yaml_event_t* get() { return &event_; }
    yaml_event_type_t type() const { return event_.type; }
    const yaml_event_t& operator*() const { return event_; }
    std::size_t line() const { return event_.start_mark.line + 1; }
    std::size_t column() const { return event_.start_mark.column + 1; }

private:
    yaml_event_t event_{};
};

class DocumentReader {
public:
    explicit DocumentReader(std::string_view text) {
        if (yaml_parser_initialize(&parser_) == 0) throw YAMLError(YAMLError::Kind::parse, "out of memory");
        yaml_parser_set_input_string(&parser_, reinterpret_cast<const unsigned char*>(text.data()), text.size());
        yaml_parser_set_encoding(&parser_, YAML_UTF8_ENCODING);
    }
    ~DocumentReader() { yaml_parser_delete(&parser_); }
    DocumentReader(const DocumentReader&) = delete;
    DocumentReader& operator=(const DocumentReader&) = delete;

    std::optional<Node> readSingleDocument() {
        expect(YAML_STREAM_START_EVENT);
        Event first;
        next(first);
        if (first.type() == YAML_STREAM_END_EVENT) return std::nullopt;
        if (first.type() != YAML_DOCUMENT_START_EVENT) {
            throw YAMLError(YAMLError::Kind::parse, "unexpected structure", first.line(), first.column());
        }
        Event content;
        next(content);
        Node root = readNode(content, 0);
        expect(YAML_DOCUMENT_END_EVENT);
        Event after;
        next(after);
        if (after.type() != YAML_STREAM_END_EVENT) {
            throw YAMLError(YAMLError::Kind::parse, "the file holds more than one YAML document", after.line(),
                            after.column());
        }
        return root;
    }

private:
    void next(Event& event) {
        if (yaml_parser_parse(&parser_, event.get()) == 0) throwParserError();
    }

    void expect(yaml_event_type_t type) {
        Event event;
        next(event);
        if (event.type() != type) {
            throw YAMLError(YAMLError::Kind::parse, "unexpected structure", event.line(), event.column());
        }
    }

    [[noreturn]] void throwParserError() const {
        std::string problem = parser_.problem != nullptr ? parser_.problem : "unreadable text";
        if (parser_.error == YAML_READER_ERROR) {
            throw YAMLError(YAMLError::Kind::parse, problem + " at byte " + std::to_string(parser_.problem_offset));
        }
        throw YAMLError(YAMLError::Kind::parse, problem, parser_.problem_mark.line + 1,
                        parser_.problem_mark.column + 1);
    }

    Node readNode(Event& event, int depth) {
        if (depth > kMaxDepth) {
            throw YAMLError(YAMLError::Kind::parse, "the document is nested too deeply", event.line(), event.column());
        }
        Node node;
        const char* anchor = nullptr;
        switch (event.type()) {
            case YAML_ALIAS_EVENT: return resolveAlias(event);
            case YAML_SCALAR_EVENT: {
                const auto& scalar = (*event).data.scalar;
                anchor = reinterpret_cast<const char*>(scalar.anchor);
                std::string text(reinterpret_cast<const char*>(scalar.value), scalar.length);
                ScalarStyle style = styleOf(scalar.style);
                auto tag = standardTag(reinterpret_cast<const char*>(scalar.tag));
                node = tag ? Node::taggedScalar(std::move(text), style, *tag) : Node::scalar(std::move(text), style);
                break;
            }
            case YAML_SEQUENCE_START_EVENT:
                anchor = reinterpret_cast<const char*>((*event).data.sequence_start.anchor);
                node = readSequence(depth);
                break;
            case YAML_MAPPING_START_EVENT:
                anchor = reinterpret_cast<const char*>((*event).data.mapping_start.anchor);
                node = readMapping(depth);
                break;
            default:
                throw YAMLError(YAMLError::Kind::parse, "unexpected structure", event.line(), event.column());
        }
        count(1, event);
        if (anchor != nullptr) anchors_[anchor] = node;
        return node;
    }

    Node readSequence(int depth) {
        Node sequence = Node::sequence();
        while (true) {
            Event item;
            next(item);
            if (item.type() == YAML_SEQUENCE_END_EVENT) return sequence;
            sequence.append(readNode(item, depth + 1));
        }
    }

    Node readMapping(int depth) {
        Node mapping = Node::mapping();
        while (true) {
            Event keyEvent;
            next(keyEvent);
            if (keyEvent.type() == YAML_MAPPING_END_EVENT) return mapping;
            Node key = readNode(keyEvent, depth + 1);
            if (!key.isScalar()) {
                throw YAMLError(YAMLError::Kind::parse, "a mapping key must be a single value", keyEvent.line(),
                                keyEvent.column());
            }
            if (mapping.contains(key.scalarText())) {
                throw YAMLError(YAMLError::Kind::parse, "the key \"" + key.scalarText() + "\" is given twice",
                                keyEvent.line(), keyEvent.column());
            }
            Event valueEvent;
            next(valueEvent);
            mapping.set(key.scalarText(), readNode(valueEvent, depth + 1));
        }
    }

    Node resolveAlias(Event& event) {
        std::string name(reinterpret_cast<const char*>((*event).data.alias.anchor));
        auto found = anchors_.find(name);
        if (found == anchors_.end()) {
            throw YAMLError(YAMLError::Kind::parse, "the alias *" + name + " names no anchor", event.line(),
                            event.column());
        }
        count(nodeCount(found->second), event);
        return found->second;
    }

    // Every node read counts once, and an alias counts the nodes it copies.
    void count(std::size_t nodes, Event& event) {
        nodesRead_ += nodes;
        if (nodesRead_ > kMaxNodes) {
            throw YAMLError(YAMLError::Kind::parse, "the document expands to too many values", event.line(),
                            event.column());
        }
    }

    yaml_parser_t parser_{};
    std::map<std::string, Node> anchors_;
    std::size_t nodesRead_ = 0;
};

}  // namespace

std::optional<Node> parse(std::string_view text) {
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    DocumentReader reader(text);
    return reader.readSingleDocument();
}

}  // namespace platform::yaml
