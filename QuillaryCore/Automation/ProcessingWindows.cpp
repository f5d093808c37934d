#include "QuillaryCore/Automation/ProcessingWindows.hpp"

#include <ctime>
#include <optional>
#include <string_view>

#include "QuillaryCore/Text/StringPieces.hpp"
#include "QuillaryCore/Text/WholeNumber.hpp"

namespace quillary {
namespace {

struct Window {
    int start = 0;
    int end = 0;
};

// Separators before the first piece are skipped; the second piece is all
// that follows the next separator, further separators included. Empty
// pieces are dropped.
std::vector<std::string_view> splitOnce(std::string_view text, char separator) {
    const std::size_t begin = text.find_first_not_of(separator);
    if (begin == std::string_view::npos) return {};
    text.remove_prefix(begin);
    const std::size_t at = text.find(separator);
    if (at == std::string_view::npos) return {text};
    std::vector<std::string_view> pieces{text.substr(0, at)};
    if (at + 1 < text.size()) pieces.push_back(text.substr(at + 1));
    return pieces;
}

// "9:05" is 545; an hour outside 0–23 or a minute outside 0–59 is none.
std::optional<int> minutes(std::string_view text) {
    const std::vector<std::string_view> pieces = splitOnce(text, ':');
    if (pieces.size() != 2) return std::nullopt;
    const std::optional<std::int64_t> hour = parseWholeNumber(pieces[0]);
    const std::optional<std::int64_t> minute = parseWholeNumber(pieces[1]);
    if (!hour || !minute || *hour < 0 || *hour > 23 || *minute < 0 || *minute > 59) return std::nullopt;
    return int(*hour * 60 + *minute);
}

std::optional<Window> parseWindow(const std::string& text) {
    const std::vector<std::string_view> parts = splitOnce(text, '-');
    if (parts.size() != 2) return std::nullopt;
    const std::optional<int> start = minutes(StringPieces::trim(parts[0], StringPieces::kBlanksAndTabs));
    const std::optional<int> end = minutes(StringPieces::trim(parts[1], StringPieces::kBlanksAndTabs));
    if (!start || !end) return std::nullopt;
    return Window{*start, *end};
}

bool matches(const Window& window, int minute) {
    if (window.start == window.end) return false;
    if (window.start < window.end) return window.start <= minute && minute < window.end;
    return minute >= window.start || minute < window.end;
}

int localMinuteOfDay(std::chrono::system_clock::time_point now) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    if (localtime_r(&seconds, &local) == nullptr) return 0;
    return local.tm_hour * 60 + local.tm_min;
}

}  // namespace

bool ProcessingWindows::isAllowed(std::chrono::system_clock::time_point now, bool enabled,
                                  const std::vector<std::string>& windows) {
    if (!enabled) return true;
    std::vector<Window> parsed;
    for (const std::string& text : windows) {
        if (std::optional<Window> window = parseWindow(text)) parsed.push_back(*window);
    }
    if (parsed.empty()) return true;
    const int minute = localMinuteOfDay(now);
    for (const Window& window : parsed) {
        if (matches(window, minute)) return true;
    }
    return false;
}

}  // namespace quillary
