#include "QuillaryCore/Sources/SpotifyResolveCache.hpp"

namespace quillary {

SpotifyResolveCache& SpotifyResolveCache::shared() {
    static SpotifyResolveCache cache;
    return cache;
}

std::optional<SpotifyEpisodeOutcome> SpotifyResolveCache::cached(const std::string& link) const {
    std::lock_guard guard(lock_);
    auto found = byURL_.find(link);
    if (found == byURL_.end()) return std::nullopt;
    return found->second;
}

void SpotifyResolveCache::store(const std::string& link, SpotifyEpisodeOutcome outcome) {
    std::lock_guard guard(lock_);
    byURL_.insert_or_assign(link, std::move(outcome));
}

std::size_t SpotifyResolveCache::count() const {
    std::lock_guard guard(lock_);
    return byURL_.size();
}

void SpotifyResolveCache::clear() {
    std::lock_guard guard(lock_);
    byURL_.clear();
}

}  // namespace quillary
