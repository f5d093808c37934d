#pragma once

#include <memory>

#include "Quillary/Updates/Updater.hpp"
#include "QuillaryCore/Models/Settings.hpp"

namespace quillary::app::UpdaterStart {

// Configures and starts an update-capable updater from the settings (checks
// on, downloads as `auto_install_updates`, a daily or weekly interval), and
// in every case points the bridge's three updater hooks at it (held weakly).
void run(const std::shared_ptr<Updater>& updater, const Settings& settings);

}  // namespace quillary::app::UpdaterStart
