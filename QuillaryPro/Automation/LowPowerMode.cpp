#include "QuillaryPro/Automation/LowPowerMode.hpp"

#include <array>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusVariant>

namespace quillary::pro::LowPowerMode {
namespace {

struct Daemon {
    const char* service;
    const char* path;
};

// The daemon's newer name first, then the name it had before.
constexpr std::array<Daemon, 2> kDaemons{{
    {"org.freedesktop.UPower.PowerProfiles", "/org/freedesktop/UPower/PowerProfiles"},
    {"net.hadess.PowerProfiles", "/net/hadess/PowerProfiles"},
}};

}  // namespace

bool isOn() { return isOn(QDBusConnection::systemBus()); }

bool isOn(const QDBusConnection& bus) {
    if (!bus.isConnected() || bus.interface() == nullptr) return false;
    for (const Daemon& daemon : kDaemons) {
        if (!bus.interface()->isServiceRegistered(daemon.service).value()) continue;
        QDBusInterface properties(daemon.service, daemon.path, "org.freedesktop.DBus.Properties", bus);
        const QDBusReply<QDBusVariant> profile = properties.call("Get", QString(daemon.service), "ActiveProfile");
        if (profile.isValid()) return profile.value().variant().toString() == "power-saver";
    }
    return false;
}

}  // namespace quillary::pro::LowPowerMode
