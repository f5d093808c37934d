#pragma once

#include <functional>
#include <stop_token>
#include <string>
#include <vector>

#include "TidewaterAudio/Shared/Download/HubSession.hpp"
#include "TidewaterAudio/Shared/Download/RemoteFile.hpp"

namespace tidewater {

// Lists a model repository, or one folder of it, through the hub's tree
// endpoint, following pages and descending into folders.
class HFTreeLister {
public:
    using PageFetcher = std::function<HubSession::Reply(const std::string& url)>;
    using Include = std::function<bool(const std::string& path, bool isDirectory)>;

    // One page through the session, with the access token for the hub.
    static PageFetcher fetch(const HubSession& session, std::stop_token stop = {});

    // Every included file, in listing order. A listed path that would leave
    // the model cache fails the whole listing (DownloadError::unsafePath), and
    // a next page on another server than the first is refused.
    static std::vector<RemoteFile> listTree(const std::string& repoRemotePath, const std::string& startingAt,
                                            const Include& include, const PageFetcher& fetch);
};

}  // namespace tidewater
