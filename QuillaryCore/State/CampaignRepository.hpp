#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "QuillaryCore/Models/BackfillPolicy.hpp"
#include "QuillaryCore/State/EpisodeRepository.hpp"
#include "QuillaryCore/State/LibraryDatabase.hpp"
#include "QuillaryCore/State/StateStoreRecords.hpp"

namespace quillary {

// The back catalogue of the episode rows: deferral by a show's policy and
// the numbered release of campaign batches.
class CampaignRepository {
public:
    explicit CampaignRepository(LibraryDatabase database) : database_(database), episodes_(std::move(database)) {}

    // Back catalogue ------------------------------------------------------------
    // Every status change below is made only from the status the selection
    // saw, so an episode claimed or moved in between keeps its new status.
    BackfillPreview backfillPreview(const std::string& showSlug, const BackfillPolicy& policy);
    BackfillSelection selectBackfill(const std::string& showSlug, const BackfillPolicy& policy);
    // Releases the deferred episodes in scope numbered in `backfillOrder`
    // and defers the pending ones out of scope (each with its stored
    // "episode.deferred" event, published by nobody). Returns what changed.
    BackfillOutcome applyBackfill(const std::string& showSlug, const BackfillPolicy& policy,
                                  const std::string& backfillOrder);
    BackfillOutcome applyBackfill(const std::string& showSlug, const BackfillPolicy& policy,
                                  const std::string& backfillOrder, const BackfillSelection& selection);
    // Newest first.
    std::vector<std::string> pendingGuids(const std::string& showSlug);

    // Campaigns -------------------------------------------------------------------
    CampaignScopeCounts campaignScopeCounts(const std::string& showSlug, const BackfillPolicy& policy);
    // Pending, downloading, downloaded or transcribing, in or out of scope.
    std::int64_t campaignInFlightCount(const std::string& showSlug);
    // Oldest first; a limit below 1 reads nothing.
    std::vector<std::string> oldestDeferredInScope(const std::string& showSlug, const BackfillPolicy& policy,
                                                   std::int64_t limit);
    // Guids without a row are left out; "" for a missing date.
    std::map<std::string, std::string> pubDates(const std::vector<std::string>& guids);
    // One more than the greatest back-catalogue number of the whole table, or 1.
    std::int64_t nextBackfillSeqBase();
    // Moves each still-deferred guid to pending with its number (when given);
    // guids in any other status are left alone. Returns how many moved.
    std::int64_t undeferToComingUp(const std::vector<std::string>& guids,
                                   const std::map<std::string, std::int64_t>& backfillSeq);

private:
    platform::sqlite::DatabaseQueue& queue() const { return database_.queue(); }
    std::vector<GuidAndDate> showGuidsAndDates(const std::string& showSlug);

    LibraryDatabase database_;
    EpisodeRepository episodes_;
};

}  // namespace quillary
