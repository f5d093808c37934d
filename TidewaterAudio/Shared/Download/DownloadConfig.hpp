#pragma once

namespace tidewater {

struct DownloadConfig {
    // Seconds without progress before a hub request gives up.
    double timeout = 1800;

    static DownloadConfig defaultConfig() { return {}; }
};

}  // namespace tidewater
