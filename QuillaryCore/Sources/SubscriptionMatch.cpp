#include "QuillaryCore/Sources/SubscriptionMatch.hpp"

#include "Platform/Unicode/CaseMapping.hpp"
#include "Platform/Unicode/Whitespace.hpp"
#include "QuillaryCore/State/WatchlistStore.hpp"

namespace quillary::SubscriptionMatch {

std::string normalizeFeedURL(std::string_view url) {
    std::string text = platform::unicode::lowercased(platform::unicode::trimmingWhitespaceAndNewlines(url));
    if (text.empty()) return text;
    if (text.starts_with("http://")) text = "https://" + text.substr(7);
    if (text.ends_with("/")) text.pop_back();
    return text;
}

Index index(const std::vector<Show>& shows) {
    Index result;
    for (const Show& show : shows) {
        if (std::string feed = normalizeFeedURL(show.rss); !feed.empty()) result.feedURLs.insert(feed);
        if (!show.slug.empty()) result.slugs.insert(show.slug);
    }
    return result;
}

bool isSubscribed(std::string_view feedURL, std::string_view title, const Index& index) {
    std::string feed = normalizeFeedURL(feedURL);
    if (!feed.empty() && index.feedURLs.contains(feed)) return true;
    return index.slugs.contains(WatchlistStore::slugify(title));
}

}  // namespace quillary::SubscriptionMatch
