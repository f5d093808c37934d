#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "QuillaryCore/Integrations/DeliveryOutcome.hpp"
#include "QuillaryCore/Integrations/IntegrationTarget.hpp"
#include "QuillaryCore/Integrations/NotionPageCreating.hpp"
#include "QuillaryCore/Integrations/NotionTokenProviding.hpp"
#include "QuillaryCore/Models/Settings.hpp"
#include "QuillaryCore/State/StateStore.hpp"

namespace quillary {

// Pushes one finished transcript to the user's Notion database as a new
// page and records every attempt in `integration_deliveries`, so that an
// episode is pushed once and failures stay visible.
class IntegrationSender {
public:
    // A page creator for a token; called from any thread.
    using NotionFactory = std::function<std::shared_ptr<NotionPageCreating>(const std::string& token)>;

    static constexpr const char* logComponent = "integrations";

    explicit IntegrationSender(NotionFactory notionFactory = standardNotionFactory());
    // A NotionClient on the public API over one shared libcurl transport.
    static NotionFactory standardNotionFactory();

    // Never throws; blocks on the database, the file and the request, so it
    // runs on a worker. Skips an episode whose newest delivery row is "ok".
    // Sends only a regular ".md" file that lies inside the output root or
    // one of the knowledge-hub export roots of `settings` once links are
    // resolved. Reads the database id and those folders of the settings,
    // never the Notion switches: the caller decides when to send. Sends of one guid run one
    // after the other.
    DeliveryOutcome send(const std::string& episodeGuid, IntegrationTarget to, StateStore& store,
                         NotionTokenProviding& secrets, const Settings& settings) const;

private:
    DeliveryOutcome push(const std::string& episodeGuid, StateStore& store, NotionTokenProviding& secrets,
                         const Settings& settings) const;

    NotionFactory notionFactory_;
};

}  // namespace quillary
