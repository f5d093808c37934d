#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "QuillaryCore/Automation/BackfillCampaign.hpp"
#include "QuillaryCore/Automation/BackfillCampaignStore.hpp"
#include "QuillaryCore/Automation/CampaignLibrary.hpp"
#include "QuillaryCore/Models/Show.hpp"
#include "QuillaryCore/State/StateStore.hpp"

namespace quillary {

// Moves every running campaign on by one batch: the oldest deferred
// episodes in scope go to pending, enough to top the show's in-flight
// episodes up to the batch size, numbered in the back-catalogue order.
// A campaign completes at the first advance that finds nothing in scope
// deferred and nothing of the show in flight. Synchronous, on the caller's
// thread; it never throws.
class BackfillCampaignAdvancer {
public:
    struct Result {
        std::vector<std::string> completed;  // slugs, in the order of the shows
        bool didEnqueue = false;             // some batch selection succeeded
        bool operator==(const Result&) const = default;
    };

    // `backfillOrder` is "oldest_first" or "newest_first" (any other text).
    BackfillCampaignAdvancer(StateStore store, BackfillCampaignStore campaignStore, std::string backfillOrder);
    BackfillCampaignAdvancer(std::shared_ptr<CampaignLibrary> library, BackfillCampaignStore campaignStore,
                             std::string backfillOrder);

    // Only the shows' slugs are read; campaigns of other slugs stay as they are.
    Result advanceAll(const std::vector<Show>& shows) const;

private:
    std::optional<BackfillCampaign> readCampaign(const std::string& slug) const;
    // Advances one show's campaign; true when it completed.
    bool advance(const std::string& slug, BackfillCampaign campaign, bool& didEnqueue) const;
    // True when the batch was selected, even when moving it failed.
    bool releaseBatch(const std::string& slug, const BackfillPolicy& policy, std::int64_t count) const;
    void writeQuietly(const std::string& slug, const BackfillCampaign& campaign) const;

    std::shared_ptr<CampaignLibrary> library_;
    BackfillCampaignStore campaignStore_;
    std::string backfillOrder_;
};

}  // namespace quillary
