#pragma once

class QDBusConnection;

namespace quillary::pro {

// The system's low-power mode: power-profiles-daemon's active profile is
// "power-saver". Off when the daemon is not on the bus.
namespace LowPowerMode {

bool isOn();
// Tests pass a private session bus with a stand-in daemon.
bool isOn(const QDBusConnection& bus);

}  // namespace LowPowerMode

}  // namespace quillary::pro
