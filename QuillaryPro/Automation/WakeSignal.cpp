#include "QuillaryPro/Automation/WakeSignal.hpp"

#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryPro/Automation/LogindWakeSignal.hpp"
#include "QuillaryPro/Automation/SuspendGapWakeSignal.hpp"

namespace quillary::pro {

std::unique_ptr<WakeSignal> WakeSignal::system(Handler onWake) {
    const QDBusConnection bus = QDBusConnection::systemBus();
    if (LogindWakeSignal::isAvailable(bus)) {
        auto logind = std::make_unique<LogindWakeSignal>(bus, onWake);
        if (logind->isConnected()) return logind;
    }
    Log::info("Automation", "AutomationRunner: logind not reachable — watching the suspend clock for wakes");
    return std::make_unique<SuspendGapWakeSignal>(std::move(onWake));
}

}  // namespace quillary::pro
