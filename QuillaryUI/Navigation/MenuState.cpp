#include "QuillaryUI/Navigation/MenuState.hpp"

#include <array>
#include <utility>

namespace quillary::ui {
namespace {

constexpr std::array<std::pair<QueueMenuAction, std::string_view>, 5> names{{
    {QueueMenuAction::start, "start"},
    {QueueMenuAction::pause, "pause"},
    {QueueMenuAction::resume, "resume"},
    {QueueMenuAction::stop, "stop"},
    {QueueMenuAction::stopAfterCurrent, "stopAfterCurrent"},
}};

}  // namespace

std::string_view rawValue(QueueMenuAction action) {
    for (const auto& [candidate, name] : names) {
        if (candidate == action) return name;
    }
    return "start";
}

std::optional<QueueMenuAction> queueMenuActionFromRawValue(std::string_view text) {
    for (const auto& [action, name] : names) {
        if (name == text) return action;
    }
    return std::nullopt;
}

}  // namespace quillary::ui
