#include "QuillaryCore/Ingest/YouTubePlaylistResolver.hpp"

#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Security/URLSafety.hpp"
#include "QuillaryCore/Foundation/Paths.hpp"

namespace quillary::YouTubePlaylistResolver {

std::vector<PlaylistEntry> entries(const std::string& url, int limit, const std::optional<MediaURLResolver>& resolver,
                                   std::stop_token stop) {
    constexpr const char* component = "YouTubePlaylist";
    Log::info(component, "YouTubePlaylistResolver: resolving playlist",
              {{"url", URLSafety::loggableURL(url)}, {"limit", std::to_string(limit)}});
    MediaURLResolver resolving = resolver ? *resolver : MediaURLResolver(BinaryManager(Paths::toolsDir()));
    std::vector<PlaylistEntry> result;
    for (const ResolvedEntry& entry : resolving.enumerate(url, limit, std::move(stop))) {
        result.push_back(PlaylistEntry{entry.id, entry.title, entry.url});
    }
    Log::info(component, "YouTubePlaylistResolver: resolved", {{"count", std::to_string(result.size())}});
    return result;
}

}  // namespace quillary::YouTubePlaylistResolver
