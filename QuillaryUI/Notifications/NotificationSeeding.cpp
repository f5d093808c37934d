#include "QuillaryUI/Notifications/NotificationSeeding.hpp"

#include <initializer_list>

#include "Platform/Unicode/CaseMapping.hpp"

namespace quillary::ui {
namespace {

bool containsAny(const std::string& text, std::initializer_list<std::string_view> words) {
    for (std::string_view word : words) {
        if (text.find(word) != std::string::npos) return true;
    }
    return false;
}

}  // namespace

std::string RefreshFailureSeedItem::shortReason(std::string_view description) {
    const std::string text = platform::unicode::lowercased(description);
    if (containsAny(text, {"timed out", "timeout"})) return "Timed out";
    if (containsAny(text, {"could not connect", "offline", "not connect to the internet", "network connection"})) {
        return "Network error";
    }
    if (containsAny(text, {"rate"}) && containsAny(text, {"limit"})) return "Rate limited";
    if (containsAny(text, {"403", "forbidden"})) return "Access denied";
    if (containsAny(text, {"404", "not found"})) return "Feed not found";
    if (containsAny(text, {"ssl", "certificate"})) return "Secure-connection error";
    if (containsAny(text, {"parse", "malformed", "decod"})) return "Unreadable feed";
    return "Feed unreachable";
}

}  // namespace quillary::ui
