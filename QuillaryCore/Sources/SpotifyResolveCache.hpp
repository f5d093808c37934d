#pragma once

#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "QuillaryCore/Sources/SpotifyEpisodeOutcome.hpp"

namespace quillary {

// Outcomes of Spotify links by link text, for the life of the process; the
// user clears it from the podcast settings. Safe from any thread.
class SpotifyResolveCache {
public:
    static SpotifyResolveCache& shared();

    std::optional<SpotifyEpisodeOutcome> cached(const std::string& link) const;
    void store(const std::string& link, SpotifyEpisodeOutcome outcome);
    std::size_t count() const;
    void clear();

private:
    mutable std::mutex lock_;
    std::map<std::string, SpotifyEpisodeOutcome> byURL_;
};

}  // namespace quillary
