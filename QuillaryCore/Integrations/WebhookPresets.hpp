#pragma once

#include <string>
#include <vector>

#include "QuillaryCore/Models/WebhookEntry.hpp"

namespace quillary {

// A ready-made endpoint the webhooks card offers; the user fills in the target.
struct WebhookPreset {
    std::string name;
    WebhookEntry entry;
};

namespace WebhookPresets {

// Slack ("slack"), Discord ("discord") and n8n ("raw"), each for
// episode.transcribed, run.finished and episode.failed, enabled, with an
// empty target and secret. Made once per run, so their ids stay the same.
const std::vector<WebhookPreset>& all();

}  // namespace WebhookPresets
}  // namespace quillary
