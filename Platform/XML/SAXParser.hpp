#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::xml {

// Attributes of one start tag, in document order, names as written.
using XMLAttributes = std::vector<std::pair<std::string, std::string>>;

std::optional<std::string> attribute(const XMLAttributes& attributes, std::string_view name);

// What an event-driven read of one document reports. Namespace processing is
// off: element and attribute names arrive as written, prefix included.
class SAXDelegate {
public:
    virtual ~SAXDelegate() = default;
    virtual void startElement(const std::string& /*name*/, const XMLAttributes& /*attributes*/) {}
    virtual void endElement(const std::string& /*name*/) {}
    // Text with the predefined and character entities already decoded.
    virtual void characters(std::string_view /*text*/) {}
    // The raw bytes of a CDATA section, kept apart from ordinary text.
    virtual void cdata(std::string_view /*bytes*/) {}
    // Called once, at the first error; nothing is reported after it.
    virtual void parseError(const std::string& /*message*/) {}
};

// Reads the document, reporting to `delegate`; true when it was well formed
// to the end. Nothing outside the bytes is ever read: no DTD is loaded, no
// network is used, and entities declared in the document are never expanded
// (only the five predefined entities and character references are).
bool parseXML(std::string_view bytes, SAXDelegate& delegate);

}  // namespace platform::xml
