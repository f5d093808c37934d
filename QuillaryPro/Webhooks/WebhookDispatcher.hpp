#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>

#include "Platform/Concurrency/SerialQueue.hpp"
#include "Platform/Http/HttpTransport.hpp"
#include "QuillaryCore/Events/EventBus.hpp"
#include "QuillaryCore/Integrations/WebhookSecrets.hpp"
#include "QuillaryCore/Models/Settings.hpp"
#include "QuillaryCore/Security/AddressPolicy.hpp"

namespace quillary::pro {

// Delivers the events of the bus to the user's webhook endpoints: a signed
// POST per delivery, up to three attempts with waits of 30 and 120 seconds,
// one delivery after another per endpoint id and endpoints side by side.
// Only public http(s) hosts are reached (the address policy decides), no
// redirect is followed, so the signed body goes nowhere else, and only the
// target's scheme and host are logged: incoming-webhook addresses are
// credentials. Every method is safe from any thread; deliveries run on
// threads of their own, one per endpoint.
class WebhookDispatcher {
public:
    using SettingsProvider = std::function<Settings()>;
    // Waits the duration; false when `stop` ended the wait early.
    using Wait = std::function<bool(std::chrono::seconds, std::stop_token)>;

    static constexpr int maxAttempts = 3;
    static constexpr double requestTimeoutSeconds = 15;
    static constexpr std::chrono::seconds firstRetryWait{30};
    static constexpr std::chrono::seconds secondRetryWait{120};
    static constexpr const char* testEventType = "webhook.ping";

    // How requests go out: the transport, the addresses it may reach, where
    // the secrets are, and the wait between attempts.
    struct Outbound {
        std::shared_ptr<platform::http::HttpTransport> transport;
        std::shared_ptr<const AddressPolicy> policy;
        WebhookSecrets secrets;
        Wait wait;
    };
    // libcurl, the standard address policy, the system keyring and a real wait.
    static Outbound standardOutbound();
    // Sleeps the duration unless `stop` is requested first.
    static bool interruptibleWait(std::chrono::seconds duration, std::stop_token stop);

    // `settingsProvider` is asked once per event, on the listening thread.
    WebhookDispatcher(EventBus& bus, SettingsProvider settingsProvider, Outbound outbound = standardOutbound());
    // Stops, like stop(), without its log line.
    ~WebhookDispatcher();
    WebhookDispatcher(const WebhookDispatcher&) = delete;
    WebhookDispatcher& operator=(const WebhookDispatcher&) = delete;

    // Subscribes to every event from now on; again while started does nothing.
    void start();
    // Ends listening and every delivery: a queued one sends nothing, one in
    // its wait or request ends there. Returns once they have ended.
    void stop();
    bool isStarted() const;

    // What the listener does with each event: with `webhooks_enabled`, one
    // delivery queued for each matching endpoint. Returns without waiting.
    void handle(const Event& event);
    // Returns once every delivery queued so far has ended.
    void waitForQueuedDeliveries();

    // One envelope of "webhook.ping" to the entry, whatever its format, its
    // switch and its events, in one attempt: "Delivered (<status>)",
    // "Failed: HTTP <status>" or "Failed: <reason>". Blocks: call it on a worker.
    std::string sendTest(const WebhookEntry& entry, std::stop_token stop = {});

private:
    class Delivery;

    void enqueueDelivery(const Event& event, const WebhookEntry& entry);
    void shutDown();

    EventBus& bus_;
    SettingsProvider settingsProvider_;
    Outbound outbound_;
    mutable std::mutex lock_;
    std::jthread listener_;
    // Requested by stop(): every delivery queued since the last start sees it.
    std::stop_source deliveriesStop_;
    std::map<std::string, std::unique_ptr<platform::concurrency::SerialQueue>> endpointQueues_;
};

}  // namespace quillary::pro
