#include "QuillaryCore/Integrations/WebhookPresets.hpp"

#include "Platform/Identifiers/UUID.hpp"
#include "QuillaryCore/Events/EventType.hpp"

namespace quillary::WebhookPresets {
namespace {

WebhookPreset preset(std::string name, std::string format) {
    WebhookEntry entry;
    entry.events = {std::string(EventType::episodeTranscribed), std::string(EventType::runFinished),
                    std::string(EventType::episodeFailed)};
    entry.kind = "command";
    entry.target = "";
    entry.enabled = true;
    entry.id = platform::identifiers::newUUIDString();
    entry.secret = "";
    entry.format = std::move(format);
    return {std::move(name), std::move(entry)};
}

}  // namespace

const std::vector<WebhookPreset>& all() {
    static const std::vector<WebhookPreset> presets{preset("Slack", "slack"), preset("Discord", "discord"),
                                                    preset("n8n", "raw")};
    return presets;
}

}  // namespace quillary::WebhookPresets
