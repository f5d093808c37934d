#include "QuillaryUI/Navigation/DeepLinkInbox.hpp"

#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryUI/Notifications/AppNotificationCenter.hpp"

namespace quillary::ui {

DeepLinkInbox& DeepLinkInbox::shared() {
    static DeepLinkInbox inbox;
    return inbox;
}

DeepLinkInbox::DeepLinkInbox(Sink sink) : sink_(std::move(sink)) {}

DeepLinkInbox::Sink DeepLinkInbox::defaultSink() {
    return [](const std::string& name, const std::optional<std::string>& object) {
        AppNotificationCenter::shared().post(QString::fromStdString(name), {},
                                             object ? QVariant(QString::fromStdString(*object)) : QVariant());
    };
}

void DeepLinkInbox::deliver(const std::string& name, const std::optional<std::string>& object) {
    if (ready_) {
        sink_(name, object);
        return;
    }
    pending_.emplace_back(name, object);
    Log::info("Lifecycle", "DeepLinkInbox: buffering deep-link until the UI is ready",
              {{"notification", name}, {"buffered", std::to_string(pending_.size())}});
}

void DeepLinkInbox::markReady() {
    if (ready_) return;
    ready_ = true;
    if (pending_.empty()) return;
    Log::info("Lifecycle", "DeepLinkInbox: UI ready — draining buffered deep-links",
              {{"count", std::to_string(pending_.size())}});
    auto pending = std::move(pending_);
    pending_.clear();
    for (const auto& [name, object] : pending) sink_(name, object);
}

}  // namespace quillary::ui
