#include "QuillaryUI/Navigation/MenuCommand.hpp"

#include "QuillaryUI/Notifications/AppNotificationCenter.hpp"

namespace quillary::ui {

std::string_view rawValue(QueueMenuAction action) {
    switch (action) {
        case QueueMenuAction::start: return "start";
        case QueueMenuAction::pause: return "pause";
        case QueueMenuAction::resume: return "resume";
        case QueueMenuAction::stop: return "stop";
        case QueueMenuAction::stopAfterCurrent: return "stopAfterCurrent";
    }
    return "start";
}

std::optional<QueueMenuAction> queueMenuActionFromRawValue(std::string_view text) {
    for (QueueMenuAction action : allQueueMenuActions) {
        if (rawValue(action) == text) return action;
    }
    return std::nullopt;
}

void postQueueCommand(QueueMenuAction action) {
    AppNotificationCenter::shared().post(queueCommandNotification,
                                         {{"action", QString::fromUtf8(rawValue(action).data(), rawValue(action).size())}});
}

std::optional<QueueMenuAction> queueCommandAction(const QVariantMap& userInfo) {
    const auto entry = userInfo.find("action");
    if (entry == userInfo.end() || entry->typeId() != QMetaType::QString) return std::nullopt;
    return queueMenuActionFromRawValue(entry->toString().toStdString());
}

}  // namespace quillary::ui
