#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "QuillaryCore/Memory/MemoryPressureLevel.hpp"
#include "QuillaryCore/Models/Settings.hpp"
#include "QuillaryCore/Power/BatteryPolicy.hpp"

namespace quillary {
class AutoDownloadStore;
}

// The small decisions the main window makes for the services it wires
// together: what goes to the desktop's notifications, how the app mode
// follows the power source, which shows an automatic run drains, and how a
// reconnect starts. Main thread.
namespace quillary::ui {
class AppModeController;
}

namespace quillary::ui::ShellReactions {

// Whether an in-app notification of this kind is also posted to the
// desktop; logs the decision. None for a kind key no one knows (logged).
std::optional<bool> forwardToSystem(const std::string& kindKey, const Settings& settings,
                                    const std::optional<std::string>& mediaType,
                                    std::chrono::system_clock::time_point now);

// The app mode's answer to a power change: on battery, background mode
// when the behaviour is "to_background"; on mains, the mode from before.
// Logs the queue action the power coordinator took.
void applyPowerChange(QueueAction action, PowerState state, const std::string& batteryModeBehavior,
                      AppModeController& appMode);

// The settings' battery policy; unknown text reads as finish-then-pause.
BatteryPolicy batteryPolicy(const Settings& settings);

// The shell's answer to a memory-pressure level: a log line; the
// coordinator has paused or resumed the queue already.
void applyMemoryPressure(MemoryPressureLevel level);

// The slugs of the followed shows, in file order, whose auto-download
// switch is on; logs what the drain will do. Reads files: off the
// interface thread.
std::vector<std::string> autoDownloadDrainSlugs(const std::filesystem::path& watchlistURL,
                                                const AutoDownloadStore& autoDownload);

// The search text of a reconnect whose show's source is unknown: the slug
// with "-" and "_" as blanks, trimmed.
std::string reconnectPrefillFromSlug(const std::string& slug);
// The Instagram handle a reconnect probe may hand to the downloader: the
// profile named by a link, or the text itself (a leading "@" dropped) when
// it is a handle. None for anything else, which leaves the probe undecided.
std::optional<std::string> probeHandle(const std::string& prefill);

}  // namespace quillary::ui::ShellReactions
