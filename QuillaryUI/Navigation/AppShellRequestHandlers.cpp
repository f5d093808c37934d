#include "QuillaryUI/Navigation/AppShellRequestHandlers.hpp"

#include "QuillaryUI/Notifications/AppNotificationCenter.hpp"
#include "QuillaryUI/Notifications/AppNotificationPayload.hpp"

namespace quillary::ui {

namespace Payload = AppNotificationPayload;

AppShellRequestHandlers::AppShellRequestHandlers(AppNotificationCenter& center, Actions actions, QObject* parent)
    : QObject(parent), actions_(std::move(actions)) {
    connect(&center, &AppNotificationCenter::posted, this,
            [this](const QString& name, const QVariantMap& userInfo, const QVariant& object) {
                handle(name, userInfo, object);
            });
}

const std::vector<const char*>& AppShellRequestHandlers::names() {
    static const std::vector<const char*> all{findNotification, reconnectShowNotification,
                                              openInstagramSetupWizardNotification};
    return all;
}

bool AppShellRequestHandlers::handle(const QString& name, const QVariantMap& userInfo, const QVariant&) {
    const std::string key = name.toStdString();
    if (key == findNotification) {
        find();
    } else if (key == reconnectShowNotification) {
        const std::optional<std::string> slug = Payload::text(userInfo, "slug");
        if (slug && !slug->empty() && actions_.onReconnect) actions_.onReconnect(*slug);
    } else if (key == openInstagramSetupWizardNotification) {
        const std::optional<InstagramSetupReason> reason = Payload::value<InstagramSetupReason>(userInfo, "reason");
        if (reason && actions_.onOpenInstagramWizard) actions_.onOpenInstagramWizard(*reason);
    } else {
        return false;
    }
    return true;
}

void AppShellRequestHandlers::find() {
    const std::optional<std::string> guid = actions_.selectedEpisodeGuid ? actions_.selectedEpisodeGuid() : std::nullopt;
    if (guid == findTarget_) return;
    findTarget_ = guid;
    emit findTargetChanged();
}

void AppShellRequestHandlers::closeFind() {
    if (!findTarget_) return;
    findTarget_.reset();
    emit findTargetChanged();
}

}  // namespace quillary::ui
