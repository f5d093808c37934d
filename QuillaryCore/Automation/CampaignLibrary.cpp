#include "QuillaryCore/Automation/CampaignLibrary.hpp"

namespace quillary {
namespace {

class StoredCampaignLibrary : public CampaignLibrary {
public:
    explicit StoredCampaignLibrary(StateStore store) : store_(std::move(store)) {}

    CampaignScopeCounts scopeCounts(const std::string& showSlug, const BackfillPolicy& policy) override {
        return store_.campaigns().campaignScopeCounts(showSlug, policy);
    }
    std::int64_t inFlightCount(const std::string& showSlug) override {
        return store_.campaigns().campaignInFlightCount(showSlug);
    }
    std::vector<std::string> oldestDeferredInScope(const std::string& showSlug, const BackfillPolicy& policy,
                                                   std::int64_t limit) override {
        return store_.campaigns().oldestDeferredInScope(showSlug, policy, limit);
    }
    std::map<std::string, std::string> pubDates(const std::vector<std::string>& guids) override {
        return store_.campaigns().pubDates(guids);
    }
    std::int64_t nextBackfillSeqBase() override { return store_.campaigns().nextBackfillSeqBase(); }
    void undeferToComingUp(const std::vector<std::string>& guids,
                           const std::map<std::string, std::int64_t>& backfillSeq) override {
        store_.campaigns().undeferToComingUp(guids, backfillSeq);
    }

private:
    StateStore store_;
};

}  // namespace

std::shared_ptr<CampaignLibrary> CampaignLibrary::over(StateStore store) {
    return std::make_shared<StoredCampaignLibrary>(std::move(store));
}

}  // namespace quillary
