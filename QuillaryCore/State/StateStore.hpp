#pragma once

#include <filesystem>
#include <memory>

#include "QuillaryCore/State/CampaignRepository.hpp"
#include "QuillaryCore/State/DeliveryRepository.hpp"
#include "QuillaryCore/State/EpisodeRepository.hpp"
#include "QuillaryCore/State/EventRepository.hpp"
#include "QuillaryCore/State/InstagramRepository.hpp"
#include "QuillaryCore/State/JobRepository.hpp"
#include "QuillaryCore/State/LibraryDatabase.hpp"
#include "QuillaryCore/State/MetaRepository.hpp"
#include "QuillaryCore/State/SearchIndexRepository.hpp"
#include "QuillaryCore/State/StateStoreError.hpp"
#include "QuillaryCore/State/TrashRepository.hpp"
#include "QuillaryCore/State/WatchlistHitRepository.hpp"

namespace quillary {

// The read-write handle of the library database state.sqlite: one
// repository per group of tables over one shared connection; copies share
// both. It never hands out the connection. Stores on the same file, the
// read-only reader and the companion tool coordinate only through SQLite.
// Every operation is one read or one write transaction unless it says
// otherwise and throws platform::sqlite::DatabaseError unchanged.
class StateStore {
public:
    // Opens (creating when missing; the folder must exist). With
    // `runMigrations` a new file gets the named migrations and every file the
    // additive step; without it no table is touched.
    StateStore(const std::filesystem::path& databaseURL, bool runMigrations);
    explicit StateStore(LibraryDatabase database);
    // A private, empty in-memory database with the full schema.
    static StateStore inMemory();

    EpisodeRepository& episodes() const { return repositories_->episodes; }
    JobRepository& jobs() const { return repositories_->jobs; }
    EventRepository& events() const { return repositories_->events; }
    SearchIndexRepository& searchIndex() const { return repositories_->searchIndex; }
    WatchlistHitRepository& watchlistHits() const { return repositories_->watchlistHits; }
    DeliveryRepository& deliveries() const { return repositories_->deliveries; }
    InstagramRepository& instagram() const { return repositories_->instagram; }
    CampaignRepository& campaigns() const { return repositories_->campaigns; }
    MetaRepository& meta() const { return repositories_->meta; }
    TrashRepository& trash() const { return repositories_->trash; }

private:
    struct Repositories {
        explicit Repositories(const LibraryDatabase& database);

        EpisodeRepository episodes;
        JobRepository jobs;
        EventRepository events;
        SearchIndexRepository searchIndex;
        WatchlistHitRepository watchlistHits;
        DeliveryRepository deliveries;
        InstagramRepository instagram;
        CampaignRepository campaigns;
        MetaRepository meta;
        TrashRepository trash;
    };

    std::shared_ptr<Repositories> repositories_;
};

}  // namespace quillary
