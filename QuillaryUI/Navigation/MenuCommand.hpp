#pragma once

#include <array>
#include <optional>
#include <string_view>

#include <QVariantMap>

namespace quillary::ui {

// The queue commands the application menu sends to the main window, as the
// "action" of the app-internal notification "quillary.queueCommand".
enum class QueueMenuAction { start, pause, resume, stop, stopAfterCurrent };

inline constexpr std::array<QueueMenuAction, 5> allQueueMenuActions = {
    QueueMenuAction::start, QueueMenuAction::pause, QueueMenuAction::resume, QueueMenuAction::stop,
    QueueMenuAction::stopAfterCurrent};

std::string_view rawValue(QueueMenuAction action);
// Exact raw values only: "Start" is none.
std::optional<QueueMenuAction> queueMenuActionFromRawValue(std::string_view text);

// Posts "quillary.queueCommand" with {"action": raw value}.
void postQueueCommand(QueueMenuAction action);
// The action a notification's user info names; none when "action" is
// missing, holds no text, or names no command.
std::optional<QueueMenuAction> queueCommandAction(const QVariantMap& userInfo);

}  // namespace quillary::ui
