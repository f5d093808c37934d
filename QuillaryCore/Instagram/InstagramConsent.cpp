#include "QuillaryCore/Instagram/InstagramConsent.hpp"

#include "QuillaryCore/Text/TimeText.hpp"

namespace quillary {

std::optional<std::string> InstagramConsent::storedValue() {
    auto value = store_.meta().metaValue(metaKey);
    if (!value || value->empty()) return std::nullopt;
    return value;
}

bool InstagramConsent::isAccepted() { return storedValue().has_value(); }

void InstagramConsent::accept(std::chrono::system_clock::time_point now) {
    if (storedValue()) return;
    store_.meta().setMeta(metaKey, TimeText::utcSeconds(now));
}

std::optional<std::chrono::system_clock::time_point> InstagramConsent::acceptedAt() {
    auto value = storedValue();
    if (!value) return std::nullopt;
    return TimeText::parse(*value, TimeText::Accept::zonedWholeSeconds);
}

}  // namespace quillary
