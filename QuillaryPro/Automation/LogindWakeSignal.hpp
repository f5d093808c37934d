#pragma once

#include <memory>

#include <QDBusConnection>

#include "QuillaryPro/Automation/WakeSignal.hpp"

class QThread;

namespace quillary::pro {

class PrepareForSleepReceiver;

// logind's PrepareForSleep(false) on org.freedesktop.login1.Manager, the
// signal sent once the machine has resumed. The signal is received on a Qt
// thread of this object's own, so no event loop of the caller is needed.
class LogindWakeSignal : public WakeSignal {
public:
    static constexpr const char* service = "org.freedesktop.login1";
    static constexpr const char* path = "/org/freedesktop/login1";
    static constexpr const char* interface = "org.freedesktop.login1.Manager";

    // Whether the bus has logind to listen to.
    static bool isAvailable(const QDBusConnection& bus);

    // Tests pass a private session bus.
    LogindWakeSignal(const QDBusConnection& bus, Handler onWake);
    ~LogindWakeSignal() override;

    // Whether the subscription took.
    bool isConnected() const { return connected_; }

private:
    QDBusConnection bus_;
    std::unique_ptr<QThread> thread_;
    PrepareForSleepReceiver* receiver_ = nullptr;
    bool connected_ = false;
};

}  // namespace quillary::pro
