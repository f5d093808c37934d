#include "QuillaryUI/Notifications/AppNotificationCenter.hpp"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

namespace quillary::ui {

AppNotificationCenter& AppNotificationCenter::shared() {
    static AppNotificationCenter* center = [] {
        auto* made = new AppNotificationCenter();
        made->moveToThread(QCoreApplication::instance()->thread());
        return made;
    }();
    return *center;
}

AppNotificationCenter::AppNotificationCenter(QObject* parent) : QObject(parent) {}

void AppNotificationCenter::post(const QString& name, const QVariantMap& userInfo, const QVariant& object) {
    if (QThread::currentThread() == thread()) {
        emit posted(name, userInfo, object);
        return;
    }
    QMetaObject::invokeMethod(
        this, [this, name, userInfo, object] { emit posted(name, userInfo, object); }, Qt::QueuedConnection);
}

void AppNotificationCenter::postNextTurn(const QString& name, const QVariantMap& userInfo, const QVariant& object) {
    nextTurn(this, [this, name, userInfo, object] { post(name, userInfo, object); });
}

void AppNotificationCenter::nextTurn(QObject* context, std::function<void()> task) {
    QTimer::singleShot(0, context, std::move(task));
}

}  // namespace quillary::ui
