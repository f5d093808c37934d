#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "QuillaryCore/Events/EventBus.hpp"
#include "QuillaryCore/Models/Settings.hpp"

namespace quillary::pro {

// Hands every newly transcribed episode to the push (the Notion sender) when
// `notion_enabled` and `notion_auto_push` are both on, read afresh per
// event. Pushes run one after another on the dispatcher's own thread; the
// push reports its own failures. Safe from any thread.
class IntegrationDispatcher {
public:
    using SettingsProvider = std::function<Settings()>;
    // Blocks until the push has an outcome.
    using Push = std::function<void(const std::string& guid, const Settings& settings)>;

    IntegrationDispatcher(EventBus& bus, SettingsProvider settingsProvider, Push push);
    // Stops, like stop().
    ~IntegrationDispatcher();
    IntegrationDispatcher(const IntegrationDispatcher&) = delete;
    IntegrationDispatcher& operator=(const IntegrationDispatcher&) = delete;

    // Subscribes to "episode.transcribed" from now on; again while started
    // does nothing.
    void start();
    // Ends listening: events not yet taken are dropped, a push under way
    // finishes first. After it returns no listener of this dispatcher runs,
    // so the window that ends can hand over to a new one.
    void stop();
    bool isStarted() const;

private:
    void handle(const Event& event);

    EventBus& bus_;
    SettingsProvider settingsProvider_;
    Push push_;
    mutable std::mutex lock_;
    std::jthread listener_;
};

}  // namespace quillary::pro
