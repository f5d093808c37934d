#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quillary::ui {

// Holds deep links that arrive before the main window can act on them.
// Until `markReady()` every delivery is kept in order; from then on each
// goes to the sink at once. Main thread.
class DeepLinkInbox {
public:
    // Receives a notification name and its object (the link text), if any.
    using Sink = std::function<void(const std::string& name, const std::optional<std::string>& object)>;

    static DeepLinkInbox& shared();

    // The default sink posts on the process's notification centre with the
    // link as the notification's object and no user info.
    explicit DeepLinkInbox(Sink sink = defaultSink());

    void deliver(const std::string& name, const std::optional<std::string>& object);
    void markReady();
    bool isReady() const { return ready_; }
    std::size_t pendingCount() const { return pending_.size(); }

    static Sink defaultSink();

private:
    Sink sink_;
    bool ready_ = false;
    std::vector<std::pair<std::string, std::optional<std::string>>> pending_;
};

}  // namespace quillary::ui
