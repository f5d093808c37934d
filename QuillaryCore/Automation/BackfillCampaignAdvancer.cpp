#include "QuillaryCore/Automation/BackfillCampaignAdvancer.hpp"

#include "QuillaryCore/Automation/BackfillPlanner.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Diagnostics/LogRedaction.hpp"
#include "QuillaryCore/Models/BackfillSeqAssigner.hpp"

namespace quillary {
namespace {

constexpr const char* kComponent = "Backfill";

// A campaign's scope has no subscription time, so "only_new" covers nothing.
BackfillPolicy scopePolicy(const BackfillCampaign& campaign) {
    return BackfillPolicy{backfillModeFromRawValue(campaign.scope).value_or(BackfillMode::all), campaign.scopeN,
                          campaign.scopeSince, ""};
}

}  // namespace

BackfillCampaignAdvancer::BackfillCampaignAdvancer(StateStore store, BackfillCampaignStore campaignStore,
                                                   std::string backfillOrder)
    : BackfillCampaignAdvancer(CampaignLibrary::over(std::move(store)), std::move(campaignStore),
                               std::move(backfillOrder)) {}

BackfillCampaignAdvancer::BackfillCampaignAdvancer(std::shared_ptr<CampaignLibrary> library,
                                                   BackfillCampaignStore campaignStore, std::string backfillOrder)
    : library_(std::move(library)), campaignStore_(std::move(campaignStore)), backfillOrder_(std::move(backfillOrder)) {}

BackfillCampaignAdvancer::Result BackfillCampaignAdvancer::advanceAll(const std::vector<Show>& shows) const {
    Result result;
    for (const Show& show : shows) {
        const std::optional<BackfillCampaign> campaign = readCampaign(show.slug);
        if (!campaign || !campaign->active || campaign->paused) continue;
        if (advance(show.slug, *campaign, result.didEnqueue)) result.completed.push_back(show.slug);
    }
    return result;
}

std::optional<BackfillCampaign> BackfillCampaignAdvancer::readCampaign(const std::string& slug) const {
    try {
        return campaignStore_.read(slug);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool BackfillCampaignAdvancer::advance(const std::string& slug, BackfillCampaign campaign, bool& didEnqueue) const {
    const BackfillPolicy policy = scopePolicy(campaign);
    CampaignScopeCounts counts;
    std::int64_t inFlight = 0;
    try {
        counts = library_->scopeCounts(slug, policy);
        inFlight = library_->inFlightCount(slug);
    } catch (const std::exception&) {
        return false;
    }
    const std::int64_t batch = BackfillPlanner::toEnqueue(campaign.batchSize, inFlight, counts.deferredInScope);
    std::int64_t remaining = counts.deferredInScope;
    if (batch >= 1) {
        // A failed selection released nothing: the whole deferred scope
        // remains, so the campaign keeps running for the next advance.
        if (releaseBatch(slug, policy, batch)) {
            didEnqueue = true;
            remaining -= batch;
        }
    }
    campaign.done = counts.transcribedInScope;
    try {
        inFlight = library_->inFlightCount(slug);
    } catch (const std::exception&) {
        // The count of the start of this advance stands.
    }
    if (remaining > 0 || inFlight != 0) {
        writeQuietly(slug, campaign);
        return false;
    }
    campaign.active = false;
    writeQuietly(slug, campaign);
    Log::info(kComponent, "Backfill: campaign completed",
              {{"slug", slug}, {"done", std::to_string(campaign.done)}, {"total", std::to_string(campaign.total)}});
    return true;
}

bool BackfillCampaignAdvancer::releaseBatch(const std::string& slug, const BackfillPolicy& policy,
                                            std::int64_t count) const {
    std::vector<std::string> guids;
    try {
        guids = library_->oldestDeferredInScope(slug, policy, count);
    } catch (const std::exception& error) {
        Log::warn(kComponent, "Backfill: batch selection failed — the campaign stays running",
                  {{"slug", slug}, {"error", LogRedaction::errorLogText(error)}});
        return false;
    }
    std::map<std::string, std::string> dates;
    try {
        dates = library_->pubDates(guids);
    } catch (const std::exception&) {
        // Numbered without dates: every date counts as empty.
    }
    std::int64_t base = 1;
    try {
        base = library_->nextBackfillSeqBase();
    } catch (const std::exception&) {
        base = 1;
    }
    std::vector<GuidAndDate> pairs;
    for (const std::string& guid : guids) {
        const auto found = dates.find(guid);
        pairs.emplace_back(guid, found == dates.end() ? "" : found->second);
    }
    try {
        library_->undeferToComingUp(guids, BackfillSeqAssigner::assign(pairs, backfillOrder_, base));
    } catch (const std::exception&) {
        // Episodes moved before the failure stay moved; the rest wait for the next advance.
    }
    return true;
}

void BackfillCampaignAdvancer::writeQuietly(const std::string& slug, const BackfillCampaign& campaign) const {
    try {
        campaignStore_.write(slug, campaign);
    } catch (const std::exception&) {
        // The next advance computes the record again.
    }
}

}  // namespace quillary
