#include "Platform/XML/SAXParser.hpp"

#include <libxml/parser.h>

#include <cstdarg>
#include <cstdio>
#include <memory>

namespace platform::xml {
namespace {

struct Session {
    SAXDelegate* delegate = nullptr;
    xmlParserCtxtPtr context = nullptr;
    bool failed = false;
};

Session& sessionOf(void* user) { return *static_cast<Session*>(user); }

std::string text(const xmlChar* value) { return value ? reinterpret_cast<const char*>(value) : ""; }

// Without entity substitution libxml2 hands attribute values over with "&"
// still written as "&#38;"; everything else is already decoded.
std::string attributeValue(const xmlChar* value) {
    std::string raw = text(value);
    std::string out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw.compare(i, 5, "&#38;") == 0) {
            out += '&';
            i += 4;
        } else {
            out += raw[i];
        }
    }
    return out;
}

void onStartElement(void* user, const xmlChar* name, const xmlChar** attributes) {
    Session& session = sessionOf(user);
    if (session.failed) return;
    XMLAttributes list;
    for (const xmlChar** pair = attributes; pair && pair[0]; pair += 2) {
        list.emplace_back(text(pair[0]), attributeValue(pair[1]));
    }
    session.delegate->startElement(text(name), list);
}

void onEndElement(void* user, const xmlChar* name) {
    Session& session = sessionOf(user);
    if (!session.failed) session.delegate->endElement(text(name));
}

void onCharacters(void* user, const xmlChar* characters, int length) {
    Session& session = sessionOf(user);
    if (session.failed) return;
    session.delegate->characters(std::string_view(reinterpret_cast<const char*>(characters), length));
}

void onCDATA(void* user, const xmlChar* bytes, int length) {
    Session& session = sessionOf(user);
    if (session.failed) return;
    session.delegate->cdata(std::string_view(reinterpret_cast<const char*>(bytes), length));
}

void onError(void* user, const char* format, ...) {
    Session& session = sessionOf(user);
    if (session.failed) return;
    session.failed = true;
    char message[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(message, sizeof message, format, arguments);
    va_end(arguments);
    std::string description(message);
    while (!description.empty() && (description.back() == '\n' || description.back() == ' ')) description.pop_back();
    session.delegate->parseError(description);
    xmlStopParser(session.context);
}

// Entities declared in the document are never looked up, so they are never
// expanded: libxml2 answers the five predefined ones itself, and every other
// reference is an error. The user data is the session, not the context, so
// libxml2 does not fall back to its own table of declared entities.
xmlEntityPtr noEntity(void*, const xmlChar*) { return nullptr; }

// No external subset, entity resolver or DTD handler: nothing is loaded.
xmlSAXHandler handler() {
    xmlSAXHandler sax{};
    sax.initialized = 1;
    sax.startElement = onStartElement;
    sax.endElement = onEndElement;
    sax.characters = onCharacters;
    sax.ignorableWhitespace = onCharacters;
    sax.cdataBlock = onCDATA;
    sax.getEntity = noEntity;
    sax.getParameterEntity = noEntity;
    sax.error = onError;
    sax.fatalError = onError;
    return sax;
}

// libxml2 keeps the document's entity declarations in a stand-in document
// even in SAX mode; it goes with the context.
void freeContext(xmlParserCtxtPtr context) {
    if (context->myDoc) xmlFreeDoc(context->myDoc);
    context->myDoc = nullptr;
    xmlFreeParserCtxt(context);
}

using ContextHandle = std::unique_ptr<xmlParserCtxt, decltype(&freeContext)>;

}  // namespace

std::optional<std::string> attribute(const XMLAttributes& attributes, std::string_view name) {
    for (const auto& [key, value] : attributes) {
        if (key == name) return value;
    }
    return std::nullopt;
}

bool parseXML(std::string_view bytes, SAXDelegate& delegate) {
    xmlSAXHandler sax = handler();
    Session session{&delegate};
    ContextHandle context(xmlCreatePushParserCtxt(&sax, &session, nullptr, 0, nullptr), &freeContext);
    if (!context) {
        delegate.parseError("The XML parser could not be created.");
        return false;
    }
    session.context = context.get();
    xmlCtxtUseOptions(context.get(), XML_PARSE_NONET | XML_PARSE_NOWARNING);
    if (bytes.empty()) {
        delegate.parseError("The document is empty.");
        return false;
    }
    constexpr std::size_t chunk = 1 << 16;
    for (std::size_t offset = 0; offset < bytes.size() && !session.failed; offset += chunk) {
        std::size_t length = std::min(chunk, bytes.size() - offset);
        bool last = offset + length == bytes.size();
        xmlParseChunk(context.get(), bytes.data() + offset, static_cast<int>(length), last ? 1 : 0);
    }
    if (!session.failed && !context->wellFormed) {
        session.failed = true;
        delegate.parseError("The document is not well-formed XML.");
    }
    return !session.failed;
}

}  // namespace platform::xml
