#include "QuillaryCore/Ingest/ShowDisplay.hpp"

#include "Platform/Unicode/Whitespace.hpp"
#include "QuillaryCore/Instagram/InstagramURL.hpp"
#include "QuillaryCore/YouTube/YouTubeURL.hpp"

namespace quillary {

using platform::unicode::isBlank;

namespace {

std::optional<std::string> nonBlank(const std::optional<std::string>& text) {
    if (!text || isBlank(*text)) return std::nullopt;
    return text;
}

std::string withoutOneLeadingAt(std::string text) {
    if (!text.empty() && text[0] == '@') text.erase(0, 1);
    return text;
}

std::optional<std::string> youTubeHandle(const Show& show) {
    if (show.rss.empty()) return std::nullopt;
    try {
        YouTubeURL link = YouTubeURL::parse(show.rss);
        if (link.kind == YouTubeURL::Kind::handle) return "@" + withoutOneLeadingAt(link.value);
    } catch (const YouTubeURLError&) {
        // Not a YouTube link: the author text may still name the handle.
    }
    if (show.author && show.author->size() > 1 && (*show.author)[0] == '@') return show.author;
    return std::nullopt;
}

std::optional<std::string> instagramHandle(const Show& show) {
    if (show.rss.empty()) return std::nullopt;
    try {
        InstagramURL link = InstagramURL::parse(show.rss);
        if (link.kind != InstagramURL::Kind::profile && link.kind != InstagramURL::Kind::story) return std::nullopt;
        return "@" + link.value;
    } catch (const InstagramURLError&) {
        return std::nullopt;
    }
}

}  // namespace

std::string displayName(const Show& show) {
    if (auto custom = nonBlank(show.customTitle)) return *custom;
    if (!isBlank(show.title)) return show.title;
    if (auto handle = nonBlank(displayHandle(show))) return *handle;
    if (auto named = nonBlank(show.author)) return *named;
    return show.slug;
}

std::optional<std::string> displayAuthor(const Show& show) {
    if (auto person = nonBlank(show.creator)) return person;
    if (auto handle = nonBlank(displayHandle(show))) return handle;
    return nonBlank(show.author);
}

std::optional<std::string> displayHandle(const Show& show) {
    const std::optional<ShowSourceKind> kind = show.sourceKind();
    if (kind == ShowSourceKind::youtube) return youTubeHandle(show);
    if (kind == ShowSourceKind::instagram) return instagramHandle(show);
    return std::nullopt;
}

}  // namespace quillary
