#pragma once

#include <stop_token>

#include "QuillaryCore/Models/RefreshedMetadata.hpp"
#include "QuillaryCore/Models/Show.hpp"
#include "QuillaryCore/Security/RedirectValidatingSession.hpp"
#include "QuillaryCore/Security/URLSafety.hpp"
#include "QuillaryCore/YouTube/YouTubeResolver.hpp"

// A followed show's title, author, artwork and handle read afresh from its
// own source. Nothing is written: callers store the record with
// WatchlistStore::updateMetadata.
namespace quillary::MetadataRefresher {

inline constexpr double podcastTimeoutSeconds = 30;

// By the show's source kind, compared exactly: "podcast" reads the feed
// through `session`, "youtube" asks the resolver, "instagram" reads the
// handle from the address without any request; any other kind gives an
// empty record. The podcast path throws URLSafetyError, HttpError for a
// malformed address and the fetch's errors; the YouTube path throws the
// resolver's errors. Blocks on the network.
RefreshedMetadata fetch(const Show& show, const YouTubeResolver& youtubeResolver,
                        const RedirectValidatingSession& session = URLSafety::redirectValidatingSession(),
                        std::stop_token stop = {});

}  // namespace quillary::MetadataRefresher
