#include "QuillaryPro/Integrations/IntegrationDispatcher.hpp"

#include <memory>

#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Events/EventType.hpp"

namespace quillary::pro {
namespace {

constexpr const char* component = "Integrations";

}  // namespace

IntegrationDispatcher::IntegrationDispatcher(EventBus& bus, SettingsProvider settingsProvider, Push push)
    : bus_(bus), settingsProvider_(std::move(settingsProvider)), push_(std::move(push)) {}

IntegrationDispatcher::~IntegrationDispatcher() { stop(); }

void IntegrationDispatcher::start() {
    std::lock_guard held(lock_);
    if (listener_.joinable()) return;
    auto stream = std::make_shared<EventStream>(bus_.subscribe(EventMatcher::exact(std::string(EventType::episodeTranscribed))));
    listener_ = std::jthread([this, stream](std::stop_token stop) {
        while (std::optional<Event> event = stream->next(stop)) {
            if (stop.stop_requested()) return;
            handle(*event);
        }
    });
    Log::info(component, "IntegrationDispatcher: started");
}

void IntegrationDispatcher::stop() {
    std::jthread listener;
    {
        std::lock_guard held(lock_);
        listener = std::move(listener_);
    }
    // Joined outside the lock: a push under way may take a while.
    listener = {};
}

bool IntegrationDispatcher::isStarted() const {
    std::lock_guard held(lock_);
    return listener_.joinable();
}

void IntegrationDispatcher::handle(const Event& event) {
    const Settings settings = settingsProvider_();
    if (!settings.notionEnabled || !settings.notionAutoPush || !event.guid) return;
    Log::info(component, "auto-push: episode.transcribed gated in", {{"guid", *event.guid}});
    push_(*event.guid, settings);
}

}  // namespace quillary::pro
