#include "QuillaryCore/Instagram/InstagramEnumerator.hpp"

#include "QuillaryCore/Events/Event.hpp"

namespace quillary {
namespace {

std::vector<ReelpullItem> unknownItems(const std::vector<ReelpullItem>& items, const std::set<std::string>& known) {
    std::vector<ReelpullItem> result;
    for (const ReelpullItem& item : items) {
        if (item.shortcode && !known.contains(*item.shortcode)) result.push_back(item);
    }
    return result;
}

const ReelpullItem* newestDatedItem(const std::vector<ReelpullItem>& items) {
    const ReelpullItem* newest = nullptr;
    for (const ReelpullItem& item : items) {
        if (!item.shortcode || !item.timestamp) continue;
        if (!newest || *item.timestamp > *newest->timestamp) newest = &item;
    }
    return newest;
}

}  // namespace

EnumerationResult InstagramEnumerator::enumerate(const std::string&, const std::string& profile,
                                                 const std::set<std::string>& knownShortcodes,
                                                 const std::optional<std::string>& cursor,
                                                 const ReelpullClient& client, std::stop_token stop) {
    std::vector<ReelpullItem> items = client.enumerate(profile, std::move(stop));
    if (items.empty()) return {};
    EnumerationResult result;
    result.newItems = unknownItems(items, knownShortcodes);
    const ReelpullItem* newest = newestDatedItem(items);
    result.newCursor = newest ? newest->shortcode : cursor;
    return result;
}

void InstagramEnumerator::persistCursor(const std::string& showSlug, const std::string& shortcode,
                                        StateStore& store) {
    store.instagram().upsertInstagramCursor(showSlug, shortcode, Event::nowISO());
}

}  // namespace quillary
