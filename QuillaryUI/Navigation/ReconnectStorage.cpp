#include "QuillaryUI/Navigation/ReconnectStorage.hpp"

#include <memory>

#include "QuillaryCore/Shows/ProvenanceStore.hpp"
#include "QuillaryCore/State/StateStore.hpp"
#include "QuillaryCore/State/Watchlist.hpp"
#include "QuillaryCore/State/WatchlistStore.hpp"

namespace quillary::ui::ReconnectStorage {
namespace {

std::unique_ptr<ProvenanceStore> openProvenance(const std::filesystem::path& databaseURL) {
    try {
        return std::make_unique<ProvenanceStore>(StateStore(databaseURL, true));
    } catch (const std::exception&) {
        return nullptr;
    }
}

}  // namespace

std::optional<ShellFlows::Provenance> provenance(const std::string& slug, const std::filesystem::path& databaseURL) {
    try {
        const ShowProvenance found = ProvenanceStore(StateStore(databaseURL, true)).resolve(slug);
        return ShellFlows::Provenance{found.platform, found.sourceURL};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void deferUntil(const std::string& slug, std::chrono::system_clock::time_point until,
                const std::filesystem::path& databaseURL) {
    try {
        ProvenanceStore(StateStore(databaseURL, true)).deferUntil(slug, until);
    } catch (const std::exception&) {
    }
}

std::optional<std::string> bind(const ShellFlows::PickedSource& source, const std::filesystem::path& databaseURL,
                                const std::filesystem::path& watchlistURL) {
    std::unique_ptr<ProvenanceStore> provenance = openProvenance(databaseURL);
    try {
        WatchlistStore store = WatchlistStore::load(watchlistURL);
        Reconnection reconnection;
        reconnection.slug = source.slug;
        reconnection.rss = source.url;
        reconnection.title = source.title;
        reconnection.artworkURL = source.artworkURL;
        reconnection.platform = std::string(rawValue(source.platform));
        store.reconnectShow(reconnection, provenance.get(), watchlistURL);
    } catch (const std::exception& error) {
        return std::string(error.what());
    }
    if (provenance) {
        try {
            provenance->clearDefer(source.slug);
        } catch (const std::exception&) {
        }
    }
    return std::nullopt;
}

std::optional<Show> followedShow(const std::string& slug, const std::filesystem::path& watchlistURL) {
    try {
        for (const Show& show : Watchlist::load(watchlistURL).shows) {
            if (show.slug == slug) return show;
        }
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

}  // namespace quillary::ui::ReconnectStorage
