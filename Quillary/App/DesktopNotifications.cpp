#include "Quillary/App/DesktopNotifications.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

#include "QuillaryCore/Diagnostics/Log.hpp"

namespace quillary::app {
namespace {

constexpr int serverDefaultTimeout = -1;

}  // namespace

void DesktopNotifications::post(const QString& title, const QString& body) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        Log::warn("SystemNotif", "SystemNotificationForwarder: no session bus — notice kept in the app only");
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                                                       "org.freedesktop.Notifications", "Notify");
    call << QString("Quillary") << uint(0) << QString("quillary") << title << body << QStringList() << QVariantMap()
         << serverDefaultTimeout;
    if (!bus.send(call)) {
        Log::warn("SystemNotif", "SystemNotificationForwarder: the notification service could not be reached",
                  {{"error", bus.lastError().message().toStdString()}});
    }
}

}  // namespace quillary::app
