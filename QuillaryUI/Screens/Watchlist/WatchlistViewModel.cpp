#include "QuillaryUI/Screens/Watchlist/WatchlistViewModel.hpp"

#include <algorithm>

namespace quillary::ui {

std::int64_t WatchlistViewModel::unreadCount() const {
    return std::count_if(hits.begin(), hits.end(), [](const WatchlistHitRow& hit) { return !hit.read; });
}

}  // namespace quillary::ui
