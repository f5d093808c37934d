#include "QuillaryCore/Automation/BackfillCampaignStore.hpp"

#include "QuillaryCore/Diagnostics/Log.hpp"

namespace quillary {

std::optional<BackfillCampaign> BackfillCampaignStore::read(const std::string& slug) const {
    const std::optional<std::string> text = store_.meta().metaValue(BackfillCampaign::metaKey(slug));
    if (!text || text->empty()) return std::nullopt;
    return BackfillCampaign::decode(*text);
}

void BackfillCampaignStore::write(const std::string& slug, const BackfillCampaign& campaign) const {
    const std::optional<std::string> text = campaign.encoded();
    if (!text) return;
    store_.meta().setMeta(BackfillCampaign::metaKey(slug), *text);
    Log::debug("Backfill", "Backfill campaign written",
               {{"slug", slug}, {"done", std::to_string(campaign.done)}, {"total", std::to_string(campaign.total)}});
}

void BackfillCampaignStore::remove(const std::string& slug) const {
    store_.meta().setMeta(BackfillCampaign::metaKey(slug), "");
}

}  // namespace quillary
