#include "QuillaryUI/Navigation/ShellDispatchers.hpp"

#include "Platform/Concurrency/MainQueue.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Diagnostics/LogRedaction.hpp"
#include "QuillaryCore/Foundation/Paths.hpp"
#include "QuillaryCore/Integrations/IntegrationSecrets.hpp"
#include "QuillaryCore/Integrations/IntegrationSender.hpp"
#include "QuillaryPro/Integrations/IntegrationDispatcher.hpp"
#include "QuillaryPro/Webhooks/WebhookDispatcher.hpp"

// No Qt header here: the dispatchers' headers carry the event bus, whose
// `emit` Qt's keyword would swallow.
namespace quillary::ui {

ShellDispatchers::ShellDispatchers(ReportOutcome reportOutcome, Push push)
    : reportOutcome_(std::move(reportOutcome)), push_(std::move(push)) {}

// The dispatchers stop as they go: deliveries end, a push under way finishes.
ShellDispatchers::~ShellDispatchers() = default;

void ShellDispatchers::settingsChanged(const Settings& settings) {
    std::lock_guard held(lock_);
    settings_ = settings;
}

Settings ShellDispatchers::settings() const {
    std::lock_guard held(lock_);
    return settings_;
}

void ShellDispatchers::startWebhooks() {
    if (webhooks_) return;
    webhooks_ = std::make_unique<pro::WebhookDispatcher>(EventBus::shared(), [this] { return settings(); });
    webhooks_->start();
}

void ShellDispatchers::startIntegrations() {
    if (integrations_) return;
    auto push = [push = push_, report = reportOutcome_](const std::string& guid, const Settings& settings) {
        const DeliveryOutcome outcome = push(guid, settings);
        platform::concurrency::MainQueue::post([report, outcome] {
            if (report) report(outcome);
        });
    };
    integrations_ =
        std::make_unique<pro::IntegrationDispatcher>(EventBus::shared(), [this] { return settings(); }, push);
    integrations_->start();
}

DeliveryOutcome ShellDispatchers::notionAutoPush(const std::string& guid, const Settings& settings) {
    std::optional<StateStore> store;
    try {
        store.emplace(Paths::stateDatabaseURL(), true);
    } catch (const std::exception& error) {
        Log::error("Integrations", "Integrations: could not open state store for Notion auto-push",
                   {{"guid", guid}, {"error", LogRedaction::errorLogText(error)}});
        return {false, error.what()};
    }
    IntegrationSecrets secrets = IntegrationSecrets::system();
    return IntegrationSender().send(guid, IntegrationTarget::notion, *store, secrets, settings);
}

}  // namespace quillary::ui
