#include "QuillaryUI/Notifications/AppNotificationCenter.hpp"

#include <QCoreApplication>
#include <QThread>

namespace quillary::ui {

AppNotificationCenter& AppNotificationCenter::shared() {
    static AppNotificationCenter* center = [] {
        auto* made = new AppNotificationCenter();
        made->moveToThread(QCoreApplication::instance()->thread());
        return made;
    }();
    return *center;
}

void AppNotificationCenter::post(const QString& name, const QVariantMap& userInfo) {
    if (QThread::currentThread() == thread()) {
        emit posted(name, userInfo);
        return;
    }
    QMetaObject::invokeMethod(this, [this, name, userInfo] { emit posted(name, userInfo); }, Qt::QueuedConnection);
}

}  // namespace quillary::ui
