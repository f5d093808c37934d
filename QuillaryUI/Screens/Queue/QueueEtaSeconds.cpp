#include "QuillaryUI/Screens/Queue/QueueEtaSeconds.hpp"

#include <cctype>

namespace quillary::ui::QueueEtaSeconds {
namespace {

std::optional<double> unitSeconds(char unit) {
    switch (unit) {
        case 'h': return 3600;
        case 'm': return 60;
        case 's': return 1;
        default: return std::nullopt;
    }
}

}  // namespace

std::optional<double> parse(std::string_view eta) {
    if (!eta.empty() && eta.front() == '~') eta.remove_prefix(1);
    double total = 0;
    bool anyPart = false;
    std::size_t at = 0;
    while (at < eta.size()) {
        if (eta[at] == ' ') {
            ++at;
            continue;
        }
        double number = 0;
        std::size_t digits = 0;
        while (at < eta.size() && std::isdigit(static_cast<unsigned char>(eta[at]))) {
            number = number * 10 + (eta[at] - '0');
            ++at;
            ++digits;
        }
        if (digits == 0 || at >= eta.size()) return std::nullopt;
        const std::optional<double> unit = unitSeconds(eta[at++]);
        if (!unit) return std::nullopt;
        total += number * *unit;
        anyPart = true;
    }
    if (!anyPart) return std::nullopt;
    return total;
}

}  // namespace quillary::ui::QueueEtaSeconds
