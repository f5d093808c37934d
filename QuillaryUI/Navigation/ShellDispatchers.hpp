#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "QuillaryCore/Integrations/DeliveryOutcome.hpp"
#include "QuillaryCore/Models/Settings.hpp"

namespace quillary::pro {
class IntegrationDispatcher;
class WebhookDispatcher;
}  // namespace quillary::pro

namespace quillary::ui {

// The window's webhook and integration dispatchers over the shared event
// bus. They read the settings the window last published, from their own
// threads; pushing a transcript to Notion opens the library database and
// sends on the integration dispatcher's thread, and only the outcome comes
// back to the main thread. Going away stops both, so one listener of each
// runs per process. Create and call on the main thread.
class ShellDispatchers {
public:
    // Shows a Notion push's outcome; called on the main thread.
    using ReportOutcome = std::function<void(const DeliveryOutcome&)>;
    // Pushes one episode; blocks. The Notion sender over the library database
    // unless a test gives its own.
    using Push = std::function<DeliveryOutcome(const std::string& guid, const Settings& settings)>;

    explicit ShellDispatchers(ReportOutcome reportOutcome, Push push = notionAutoPush);
    ~ShellDispatchers();
    ShellDispatchers(const ShellDispatchers&) = delete;
    ShellDispatchers& operator=(const ShellDispatchers&) = delete;

    // What the dispatchers read from the next event on.
    void settingsChanged(const Settings& settings);
    // Each makes and starts its dispatcher once; later calls do nothing.
    void startWebhooks();
    void startIntegrations();

    bool webhooksStarted() const { return webhooks_ != nullptr; }
    bool integrationsStarted() const { return integrations_ != nullptr; }

    // The library database opened for writing and the episode sent to
    // Notion; a database that cannot be opened is logged and reported.
    static DeliveryOutcome notionAutoPush(const std::string& guid, const Settings& settings);

private:
    Settings settings() const;

    ReportOutcome reportOutcome_;
    Push push_;
    mutable std::mutex lock_;
    Settings settings_;
    std::unique_ptr<pro::WebhookDispatcher> webhooks_;
    std::unique_ptr<pro::IntegrationDispatcher> integrations_;
};

}  // namespace quillary::ui
