#include "QuillaryPro/Automation/LogindWakeSignal.hpp"

#include <QDBusConnectionInterface>
#include <QMetaObject>
#include <QThread>

#include "QuillaryPro/Automation/PrepareForSleepReceiver.hpp"

namespace quillary::pro {

bool LogindWakeSignal::isAvailable(const QDBusConnection& bus) {
    if (!bus.isConnected() || bus.interface() == nullptr) return false;
    return bus.interface()->isServiceRegistered(service).value();
}

LogindWakeSignal::LogindWakeSignal(const QDBusConnection& bus, Handler onWake)
    : bus_(bus), thread_(std::make_unique<QThread>()) {
    thread_->setObjectName("com.quillary.wake");
    receiver_ = new PrepareForSleepReceiver(std::move(onWake));
    receiver_->moveToThread(thread_.get());
    thread_->start();
    connected_ = bus_.connect(service, path, interface, "PrepareForSleep", receiver_, SLOT(prepareForSleep(bool)));
}

LogindWakeSignal::~LogindWakeSignal() {
    if (connected_) bus_.disconnect(service, path, interface, "PrepareForSleep", receiver_, SLOT(prepareForSleep(bool)));
    // The receiver goes on its own thread, before that thread ends.
    QMetaObject::invokeMethod(receiver_, [receiver = receiver_] { delete receiver; }, Qt::BlockingQueuedConnection);
    thread_->quit();
    thread_->wait();
}

}  // namespace quillary::pro
