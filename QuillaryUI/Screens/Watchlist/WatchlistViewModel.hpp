#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "QuillaryCore/Models/WatchTerm.hpp"
#include "QuillaryCore/Models/WatchlistHitRow.hpp"

namespace quillary::ui {

// The keyword watchlist's model as the data hub fills it.
struct WatchlistViewModel {
    std::vector<WatchTerm> terms;
    std::vector<WatchlistHitRow> hits;
    std::map<std::string, std::string> showTitleBySlug;
    std::map<std::string, std::string> showArtworkBySlug;
    std::map<std::string, std::string> episodeTitleByGuid;
    bool isScanning = false;
    std::int64_t scanTotal = 0;
    std::int64_t scanDone = 0;
    std::optional<std::string> scanStartedAt;
    std::function<void()> scanCancel;

    std::int64_t unreadCount() const;
};

}  // namespace quillary::ui
