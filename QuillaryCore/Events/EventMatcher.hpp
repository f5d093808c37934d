#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "QuillaryCore/Events/Event.hpp"

namespace quillary {

// Which events a subscriber wants.
class EventMatcher {
public:
    enum class Kind { exact, prefix, predicate, all };
    using Predicate = std::function<bool(const Event&)>;

    static EventMatcher exact(std::string type);
    // The text keeps its trailing dot: "run." matches run.started, not runner.x.
    static EventMatcher prefix(std::string typePrefix);
    static EventMatcher predicate(Predicate test);
    static EventMatcher all();
    // "" gives all, a text ending in "." a prefix, anything else exact.
    static EventMatcher fromRawString(std::string_view rawString);

    Kind kind() const { return kind_; }
    // The exact type or the prefix; empty for the other kinds.
    const std::string& text() const { return text_; }
    bool matches(const Event& event) const;

private:
    EventMatcher(Kind kind, std::string text, Predicate test);

    Kind kind_;
    std::string text_;
    Predicate test_;
};

}  // namespace quillary
