#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "QuillaryCore/Models/BackfillPolicy.hpp"
#include "QuillaryCore/State/StateStore.hpp"

namespace quillary {

// What a campaign advance asks of the library's episode rows. Each call
// may throw the database's error. The library database is the one
// implementation; tests put a failing step in front of it.
class CampaignLibrary {
public:
    virtual ~CampaignLibrary() = default;

    // The library database's campaign operations.
    static std::shared_ptr<CampaignLibrary> over(StateStore store);

    virtual CampaignScopeCounts scopeCounts(const std::string& showSlug, const BackfillPolicy& policy) = 0;
    virtual std::int64_t inFlightCount(const std::string& showSlug) = 0;
    virtual std::vector<std::string> oldestDeferredInScope(const std::string& showSlug, const BackfillPolicy& policy,
                                                           std::int64_t limit) = 0;
    virtual std::map<std::string, std::string> pubDates(const std::vector<std::string>& guids) = 0;
    virtual std::int64_t nextBackfillSeqBase() = 0;
    virtual void undeferToComingUp(const std::vector<std::string>& guids,
                                   const std::map<std::string, std::int64_t>& backfillSeq) = 0;
};

}  // namespace quillary
