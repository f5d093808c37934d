#include "Platform/YAML/Emitter.hpp"

#include <yaml.h>

#include "Platform/YAML/YAMLError.hpp"

namespace platform::yaml {
namespace {

yaml_scalar_style_t libyamlStyle(ScalarStyle style) {
    switch (style) {
        case ScalarStyle::plain: return YAML_PLAIN_SCALAR_STYLE;
        case ScalarStyle::singleQuoted: return YAML_SINGLE_QUOTED_SCALAR_STYLE;
        case ScalarStyle::doubleQuoted: return YAML_DOUBLE_QUOTED_SCALAR_STYLE;
        case ScalarStyle::literal: return YAML_LITERAL_SCALAR_STYLE;
        case ScalarStyle::folded: return YAML_FOLDED_SCALAR_STYLE;
        case ScalarStyle::any: break;
    }
    return YAML_ANY_SCALAR_STYLE;
}

int appendToString(void* data, unsigned char* buffer, size_t size) {
    static_cast<std::string*>(data)->append(reinterpret_cast<const char*>(buffer), size);
    return 1;
}

class DocumentWriter {
public:
    DocumentWriter() {
        if (yaml_emitter_initialize(&emitter_) == 0) throw YAMLError(YAMLError::Kind::emit, "out of memory");
        yaml_emitter_set_output(&emitter_, appendToString, &output_);
        yaml_emitter_set_unicode(&emitter_, 1);
        yaml_emitter_set_indent(&emitter_, 2);
        yaml_emitter_set_width(&emitter_, -1);
        yaml_emitter_set_break(&emitter_, YAML_LN_BREAK);
    }
    ~DocumentWriter() { yaml_emitter_delete(&emitter_); }
    DocumentWriter(const DocumentWriter&) = delete;
    DocumentWriter& operator=(const DocumentWriter&) = delete;

    std::string write(const Node& root) {
        yaml_event_t event;
        yaml_stream_start_event_initialize(&event, YAML_UTF8_ENCODING);
        send(event);
        yaml_document_start_event_initialize(&event, nullptr, nullptr, nullptr, 1);
        send(event);
        writeNode(root);
        yaml_document_end_event_initialize(&event, 1);
        send(event);
        yaml_stream_end_event_initialize(&event);
        send(event);
        return std::move(output_);
    }

private:
    void writeNode(const Node& node) {
        yaml_event_t event;
        switch (node.kind()) {
            case Node::Kind::scalar: writeScalar(node); return;
            case Node::Kind::sequence:
                yaml_sequence_start_event_initialize(&event, nullptr, nullptr, 1, YAML_BLOCK_SEQUENCE_STYLE);
                send(event);
                for (const Node& item : node.items()) writeNode(item);
                yaml_sequence_end_event_initialize(&event);
                send(event);
                return;
            case Node::Kind::mapping:
                yaml_mapping_start_event_initialize(&event, nullptr, nullptr, 1, YAML_BLOCK_MAPPING_STYLE);
                send(event);
                for (const auto& [key, value] : node.entries()) {
                    writeScalar(Node::text(key));
                    writeNode(value);
                }
                yaml_mapping_end_event_initialize(&event);
                send(event);
                return;
        }
    }

    void writeScalar(const Node& node) {
        const std::string& text = node.scalarText();
        yaml_scalar_style_t style = libyamlStyle(node.style());
        // A plain scalar as read stays as it was; text that would read back
        // as another type is quoted.
        bool plainAsRead = !node.isTagged() && node.style() == ScalarStyle::plain;
        bool mustQuote = node.scalarType() == ScalarType::text && !plainAsRead && textNeedsQuotes(text);
        if (mustQuote && (style == YAML_PLAIN_SCALAR_STYLE || style == YAML_ANY_SCALAR_STYLE)) {
            style = YAML_DOUBLE_QUOTED_SCALAR_STYLE;
        }
        yaml_event_t event;
        yaml_scalar_event_initialize(&event, nullptr, nullptr,
                                     reinterpret_cast<yaml_char_t*>(const_cast<char*>(text.data())),
                                     static_cast<int>(text.size()), mustQuote ? 0 : 1, 1, style);
        send(event);
    }

    void send(yaml_event_t& event) {
        if (yaml_emitter_emit(&emitter_, &event) == 0) {
            throw YAMLError(YAMLError::Kind::emit, emitter_.problem != nullptr ? emitter_.problem : "unknown problem");
        }
    }

    yaml_emitter_t emitter_{};
    std::string output_;
};

}  // namespace

std::string emit(const Node& root) {
    DocumentWriter writer;
    return writer.write(root);
}

}  // namespace platform::yaml
