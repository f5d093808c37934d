#include "QuillaryCore/State/StateStore.hpp"

namespace quillary {

StateStore::Repositories::Repositories(const LibraryDatabase& database)
    : episodes(database),
      jobs(database),
      events(database),
      searchIndex(database),
      watchlistHits(database),
      deliveries(database),
      instagram(database),
      campaigns(database),
      meta(database),
      trash(database) {}

StateStore::StateStore(const std::filesystem::path& databaseURL, bool runMigrations)
    : StateStore(LibraryDatabase(databaseURL, runMigrations)) {}

StateStore::StateStore(LibraryDatabase database) : repositories_(std::make_shared<Repositories>(database)) {}

StateStore StateStore::inMemory() { return StateStore(LibraryDatabase::inMemory()); }

}  // namespace quillary
