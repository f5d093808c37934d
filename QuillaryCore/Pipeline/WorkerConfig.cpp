#include "QuillaryCore/Pipeline/WorkerConfig.hpp"

#include <algorithm>

#include "QuillaryCore/Tools/Hardware.hpp"

namespace quillary {

std::string_view rawValue(TaskQoS qos) {
    switch (qos) {
        case TaskQoS::userInteractive: return "userInteractive";
        case TaskQoS::userInitiated: return "userInitiated";
        case TaskQoS::utility: return "utility";
        case TaskQoS::background: return "background";
        case TaskQoS::unspecified: return "default";
    }
    return "default";
}

WorkerConfig::WorkerConfig(int concurrencyLimit, TaskQoS taskQoS)
    : concurrencyLimit(std::max(concurrencyLimit, 1)), taskQoS(taskQoS) {}

WorkerConfig WorkerConfig::from(bool isPowerMode, bool concurrencyAuto, int manualConcurrency, int perfCores) {
    const TaskQoS qos = isPowerMode ? TaskQoS::userInitiated : TaskQoS::utility;
    if (!concurrencyAuto) return WorkerConfig(manualConcurrency, qos);
    return WorkerConfig(Hardware::autoTranscribeConcurrency(isPowerMode ? "full" : "balanced", perfCores), qos);
}

}  // namespace quillary
