#include "QuillaryCore/Automation/AutomationStatusReporter.hpp"

#include "QuillaryCore/Diagnostics/Log.hpp"

namespace quillary {

void AutomationStatusReporter::write(const AutomationStatus& status) const {
    store_.meta().setMeta(AutomationStatus::metaKey, status.encoded());
    Log::debug("Automation", "Automation status written",
               {{"skip", std::string(rawValue(status.lastSkipReason))},
                {"done", std::to_string(status.done)},
                {"failed", std::to_string(status.failed)}});
}

AutomationStatus AutomationStatusReporter::read() const {
    const std::optional<std::string> stored = store_.meta().metaValue(AutomationStatus::metaKey);
    if (!stored) return AutomationStatus{};
    return AutomationStatus::decode(*stored).value_or(AutomationStatus{});
}

}  // namespace quillary
