#include "QuillaryCore/Sources/RSSRawExtractor.hpp"

#include <set>

#include "Platform/Unicode/Whitespace.hpp"
#include "Platform/XML/SAXParser.hpp"

namespace quillary {
namespace {

enum class Capture { duration, videoID, mediaDescription };

std::optional<Capture> captureStartedBy(const std::string& name) {
    if (name == "itunes:duration") return Capture::duration;
    if (name == "yt:videoId" || name == "yt:videoid" || name == "videoId") return Capture::videoID;
    if (name == "media:description") return Capture::mediaDescription;
    return std::nullopt;
}

bool endsCapture(const std::string& name) {
    static const std::set<std::string> names = {"itunes:duration", "duration", "yt:videoId",        "yt:videoid",
                                                "videoId",         "videoid",  "media:description", "description"};
    return names.contains(name);
}

class RawDelegate : public platform::xml::SAXDelegate {
public:
    std::map<int, EntryMeta> metas;

    void startElement(const std::string& name, const platform::xml::XMLAttributes&) override {
        if (name == "item" || name == "entry") {
            ++position_;
            insideEntry_ = true;
        }
        if (!insideEntry_ || capture_) return;
        if (auto kind = captureStartedBy(name)) {
            capture_ = kind;
            buffer_.clear();
        }
    }

    void characters(std::string_view text) override {
        if (capture_) buffer_ += text;
    }

    void endElement(const std::string& name) override {
        if (capture_) {
            store();
            if (endsCapture(name)) {
                capture_.reset();
                buffer_.clear();
            }
        }
        if (name == "item" || name == "entry") insideEntry_ = false;
    }

private:
    void store() {
        std::string text = platform::unicode::trimmingWhitespaceAndNewlines(buffer_);
        if (text.empty()) return;
        EntryMeta& meta = metas[position_];
        switch (*capture_) {
            case Capture::duration: meta.duration = text; break;
            case Capture::videoID: meta.ytVideoId = text; break;
            case Capture::mediaDescription: meta.mediaGroupDescription = text; break;
        }
    }

    int position_ = -1;
    bool insideEntry_ = false;
    std::optional<Capture> capture_;
    std::string buffer_;
};

}  // namespace

std::map<int, EntryMeta> RSSRawExtractor::extract(std::string_view bytes) {
    RawDelegate delegate;
    platform::xml::parseXML(bytes, delegate);
    return std::move(delegate.metas);
}

}  // namespace quillary
