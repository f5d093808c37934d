#include "QuillaryCore/Events/EventMatcher.hpp"

namespace quillary {

EventMatcher::EventMatcher(Kind kind, std::string text, Predicate test)
    : kind_(kind), text_(std::move(text)), test_(std::move(test)) {}

EventMatcher EventMatcher::exact(std::string type) { return {Kind::exact, std::move(type), nullptr}; }

EventMatcher EventMatcher::prefix(std::string typePrefix) { return {Kind::prefix, std::move(typePrefix), nullptr}; }

EventMatcher EventMatcher::predicate(Predicate test) { return {Kind::predicate, {}, std::move(test)}; }

EventMatcher EventMatcher::all() { return {Kind::all, {}, nullptr}; }

EventMatcher EventMatcher::fromRawString(std::string_view rawString) {
    if (rawString.empty()) return all();
    if (rawString.back() == '.') return prefix(std::string(rawString));
    return exact(std::string(rawString));
}

bool EventMatcher::matches(const Event& event) const {
    switch (kind_) {
        case Kind::exact: return event.type == text_;
        case Kind::prefix: return event.type.starts_with(text_);
        case Kind::predicate: return test_ && test_(event);
        case Kind::all: return true;
    }
    return false;
}

}  // namespace quillary
