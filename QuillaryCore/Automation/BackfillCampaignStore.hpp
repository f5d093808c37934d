#pragma once

#include <optional>
#include <string>

#include "QuillaryCore/Automation/BackfillCampaign.hpp"
#include "QuillaryCore/State/StateStore.hpp"

namespace quillary {

// The campaign records in the library's meta table, one per show slug.
// Database failures reach the caller.
class BackfillCampaignStore {
public:
    explicit BackfillCampaignStore(StateStore store) : store_(std::move(store)) {}

    // None when nothing, the empty text or an unreadable text is stored.
    std::optional<BackfillCampaign> read(const std::string& slug) const;
    // A record that cannot be encoded is dropped without a word.
    void write(const std::string& slug, const BackfillCampaign& campaign) const;
    // Leaves the empty text under the key.
    void remove(const std::string& slug) const;

private:
    StateStore store_;
};

}  // namespace quillary
