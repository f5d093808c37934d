#include "QuillaryPro/Webhooks/WebhookDispatcher.hpp"

#include <condition_variable>
#include <vector>

#include "Platform/Concurrency/Cancellation.hpp"
#include "Platform/Http/CurlTransport.hpp"
#include "Platform/Http/Origin.hpp"
#include "Platform/Http/Url.hpp"
#include "Platform/Identifiers/UUID.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Diagnostics/LogRedaction.hpp"
#include "QuillaryCore/Integrations/WebhookFormat.hpp"
#include "QuillaryCore/Security/URLSafety.hpp"
#include "QuillaryCore/Webhooks/Webhooks.hpp"

namespace quillary::pro {
namespace {

using platform::http::HttpRequest;
using platform::http::HttpResponseHead;

constexpr const char* component = "Webhooks";

// Scheme and host only: the path and query of an incoming-webhook address
// are its credential.
std::string loggableTarget(const std::string& target) {
    const std::optional<platform::http::Url> url = platform::http::Url::parse(target);
    if (!url || url->host.empty()) return "(unreadable address)";
    return url->scheme + "://" + url->host;
}

bool isSuccess(int status) { return status >= 200 && status <= 299; }

// The keychain's secret of the entry, else the entry's own; an item holding
// an empty text wins (no signature). `warnOnFailure` logs a failed read.
std::string secretFor(const WebhookEntry& entry, WebhookSecrets& secrets, bool warnOnFailure) {
    try {
        if (std::optional<std::string> stored = secrets.secret(entry.id)) return *stored;
    } catch (const std::exception& error) {
        if (warnOnFailure) {
            Log::warn(component, "WebhookDispatcher: Keychain read failed — falling back to in-model secret",
                      {{"id", entry.id}, {"error", LogRedaction::errorLogText(error)}});
        }
    }
    return entry.secret;
}

HttpRequest makeRequest(const std::string& target, std::string_view eventType, const std::string& deliveryID,
                        std::string body, const std::string& secret) {
    HttpRequest request;
    request.url = target;
    request.method = "POST";
    request.requestTimeoutSeconds = WebhookDispatcher::requestTimeoutSeconds;
    request.resourceTimeoutSeconds = WebhookDispatcher::requestTimeoutSeconds;
    request.headers = Webhooks::requestHeaders(eventType, deliveryID, body, secret);
    request.body = std::move(body);
    return request;
}

// Sends once to the checked addresses, never following a redirect; the
// answer's body is not read. Throws URLSafetyError when a resolved address is
// refused, HttpError and CancelledError.
HttpResponseHead sendOnce(HttpRequest request, const WebhookDispatcher::Outbound& outbound, std::stop_token stop) {
    request.pinnedAddresses = URLSafety::addressesToPin(request.url, *outbound.policy);
    const platform::http::HttpHandlers ignoreBody{nullptr, [](std::string_view) { return false; }};
    return outbound.transport->perform(request, ignoreBody, stop);
}

}  // namespace

// One event to one endpoint: the request is built once and reused for
// every attempt, so the body, delivery id and signature stay the same.
class WebhookDispatcher::Delivery {
public:
    Delivery(const Event& event, const WebhookEntry& entry, const Outbound& outbound)
        : outbound_(outbound), event_(event.type), target_(loggableTarget(entry.target)) {
        deliveryID_ = platform::identifiers::newUUIDString();
        const std::string occurredAt = Event::nowISO();
        std::string body = WebhookFormat::hasOwnBody(entry.format)
                               ? WebhookFormat::body(event, entry.format)
                               : Webhooks::jsonBody(event, deliveryID_, occurredAt);
        WebhookSecrets secrets = outbound.secrets;
        request_ = makeRequest(entry.target, event.type, deliveryID_, std::move(body), secretFor(entry, secrets, true));
    }

    void run(std::stop_token stop) {
        for (int attempt = 1; attempt <= maxAttempts; ++attempt) {
            log(&Log::info, "Webhooks: dispatch attempt", {{"attempt", std::to_string(attempt)}});
            if (attemptEnds(attempt, stop)) return;
            if (attempt == maxAttempts) break;
            if (!outbound_.wait(attempt == 1 ? firstRetryWait : secondRetryWait, stop)) {
                log(&Log::info, "Webhooks: delivery cancelled — no further attempts", {});
                return;
            }
        }
        log(&Log::error, "Webhooks: delivery failed after " + std::to_string(maxAttempts) + " attempts", {});
    }

private:
    using LogCall = void (*)(const std::string&, const std::string&, const LogContext&, LogStore&);

    // True when the delivery is over: delivered, refused or cancelled.
    bool attemptEnds(int attempt, std::stop_token stop) {
        const std::string number = std::to_string(attempt);
        try {
            const int status = sendOnce(request_, outbound_, stop).status;
            if (isSuccess(status)) {
                log(&Log::info, "Webhooks: delivered", {{"status", std::to_string(status)}});
                return true;
            }
            if (platform::http::isRedirectStatus(status)) {
                log(&Log::error, "Webhooks: redirect not followed — delivery ended", {{"status", std::to_string(status)}});
                return true;
            }
            log(&Log::warn, "Webhooks: delivery attempt failed (non-2xx)",
                {{"attempt", number}, {"status", std::to_string(status)}});
        } catch (const platform::concurrency::CancelledError&) {
            log(&Log::info, "Webhooks: delivery cancelled — no further attempts", {});
            return true;
        } catch (const URLSafetyError& refused) {
            log(&Log::error, "Webhooks: target refused — delivery skipped", {{"error", refused.logDescription()}});
            return true;
        } catch (const std::exception& error) {
            log(&Log::warn, "Webhooks: delivery attempt failed (error)",
                {{"attempt", number}, {"error", LogRedaction::errorLogText(error)}});
        }
        return false;
    }

    void log(LogCall call, const std::string& message, const LogContext& more) const {
        LogContext context{{"event", event_}, {"target", target_}, {"deliveryID", deliveryID_}};
        context.insert(context.end(), more.begin(), more.end());
        call(component, message, context, LogStore::shared());
    }

    const Outbound& outbound_;
    std::string event_;
    std::string target_;
    std::string deliveryID_;
    HttpRequest request_;
};

WebhookDispatcher::Outbound WebhookDispatcher::standardOutbound() {
    return {std::make_shared<platform::http::CurlTransport>(), AddressPolicy::standard(), WebhookSecrets::system(),
            interruptibleWait};
}

bool WebhookDispatcher::interruptibleWait(std::chrono::seconds duration, std::stop_token stop) {
    std::mutex mutex;
    std::condition_variable_any woken;
    std::unique_lock held(mutex);
    return !woken.wait_for(held, stop, duration, [] { return false; }) && !stop.stop_requested();
}

WebhookDispatcher::WebhookDispatcher(EventBus& bus, SettingsProvider settingsProvider, Outbound outbound)
    : bus_(bus), settingsProvider_(std::move(settingsProvider)), outbound_(std::move(outbound)) {}

WebhookDispatcher::~WebhookDispatcher() { shutDown(); }

void WebhookDispatcher::start() {
    std::lock_guard held(lock_);
    if (listener_.joinable()) return;
    // Subscribed before start returns: no event emitted afterwards is missed.
    auto stream = std::make_shared<EventStream>(bus_.subscribe(EventMatcher::prefix("")));
    listener_ = std::jthread([this, stream](std::stop_token stop) {
        while (std::optional<Event> event = stream->next(stop)) handle(*event);
    });
    Log::info(component, "WebhookDispatcher: started");
}

bool WebhookDispatcher::isStarted() const {
    std::lock_guard held(lock_);
    return listener_.joinable();
}

void WebhookDispatcher::stop() {
    shutDown();
    Log::info(component, "WebhookDispatcher: stopped");
}

// The listener first, so that no delivery is queued after the queues go.
void WebhookDispatcher::shutDown() {
    std::jthread listener;
    {
        std::lock_guard held(lock_);
        listener = std::move(listener_);
    }
    listener = {};
    std::map<std::string, std::unique_ptr<platform::concurrency::SerialQueue>> queues;
    {
        std::lock_guard held(lock_);
        deliveriesStop_.request_stop();
        deliveriesStop_ = {};
        queues = std::move(endpointQueues_);
        endpointQueues_.clear();
    }
    // Each queue finishes its tasks, which see the stop and end, then joins.
    queues.clear();
}

void WebhookDispatcher::handle(const Event& event) {
    const Settings settings = settingsProvider_();
    if (!settings.webhooksEnabled) return;
    for (const WebhookEntry& entry : Webhooks::endpoints(event, settings.webhooks)) enqueueDelivery(event, entry);
}

void WebhookDispatcher::enqueueDelivery(const Event& event, const WebhookEntry& entry) {
    std::lock_guard held(lock_);
    std::unique_ptr<platform::concurrency::SerialQueue>& queue = endpointQueues_[entry.id];
    if (!queue) queue = std::make_unique<platform::concurrency::SerialQueue>();
    queue->async([this, event, entry, stop = deliveriesStop_.get_token()] {
        if (stop.stop_requested()) return;
        try {
            URLSafety::safeURL(entry.target, false, *outbound_.policy);
        } catch (const URLSafetyError& refused) {
            Log::error(component, "Webhooks: target refused — delivery skipped",
                       {{"target", loggableTarget(entry.target)},
                        {"event", event.type},
                        {"error", refused.logDescription()}});
            return;
        }
        try {
            Delivery(event, entry, outbound_).run(stop);
        } catch (const std::exception& error) {
            Log::error(component, "Webhooks: delivery could not be prepared",
                       {{"event", event.type}, {"error", LogRedaction::errorLogText(error)}});
        }
    });
}

void WebhookDispatcher::waitForQueuedDeliveries() {
    std::vector<platform::concurrency::SerialQueue*> queues;
    {
        std::lock_guard held(lock_);
        for (auto& [id, queue] : endpointQueues_) queues.push_back(queue.get());
    }
    // Queues are only removed by stop(), which the caller does not run meanwhile.
    for (platform::concurrency::SerialQueue* queue : queues) queue->sync([] {});
}

std::string WebhookDispatcher::sendTest(const WebhookEntry& entry, std::stop_token stop) {
    const std::string target = loggableTarget(entry.target);
    try {
        URLSafety::safeURL(entry.target, false, *outbound_.policy);
    } catch (const URLSafetyError& refused) {
        Log::warn(component, "Webhooks: send-test target refused", {{"target", target}, {"error", refused.logDescription()}});
        return "Failed: " + std::string(refused.what());
    }
    const Event ping(testEventType, std::nullopt, std::nullopt, {{"message", "Quillary test"}});
    const std::string deliveryID = platform::identifiers::newUUIDString();
    WebhookSecrets secrets = outbound_.secrets;
    const std::string body = Webhooks::jsonBody(ping, deliveryID, Event::nowISO());
    const HttpRequest request = makeRequest(entry.target, ping.type, deliveryID, body, secretFor(entry, secrets, false));
    Log::info(component, "Webhooks: send-test dispatched", {{"target", target}, {"deliveryID", deliveryID}});
    try {
        const int status = sendOnce(request, outbound_, stop).status;
        const std::string code = std::to_string(status);
        if (isSuccess(status)) {
            Log::info(component, "Webhooks: send-test delivered", {{"target", target}, {"status", code}});
            return "Delivered (" + code + ")";
        }
        Log::warn(component, "Webhooks: send-test non-2xx", {{"target", target}, {"status", code}});
        if (platform::http::isRedirectStatus(status)) return "Failed: HTTP " + code + " (redirect not followed)";
        return "Failed: HTTP " + code;
    } catch (const std::exception& error) {
        Log::warn(component, "Webhooks: send-test error", {{"target", target}, {"error", LogRedaction::errorLogText(error)}});
        return "Failed: " + std::string(error.what());
    }
}

}  // namespace quillary::pro
