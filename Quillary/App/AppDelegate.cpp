#include "Quillary/App/AppDelegate.hpp"

#include <QUrl>

#include "Quillary/DeepLink/DeepLinkRoute.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryUI/Navigation/DeepLinkInbox.hpp"
#include "QuillaryUI/Support/LinkForLog.hpp"
#include "QuillaryUI/QuitDrainCoordinator.hpp"

namespace quillary::app {

AppDelegate::AppDelegate(Hooks hooks, QObject* parent) : QObject(parent), hooks_(std::move(hooks)) {}

void AppDelegate::openLinks(const std::vector<std::string>& links) {
    std::vector<DeepLinkRoute> routes;
    for (const std::string& text : links) {
        const QUrl link(QString::fromStdString(text));
        if (link.scheme() != "quillary") continue;
        routes.push_back(DeepLinkRoute::classify(link));
    }
    if (routes.empty()) return;
    if (!didFinishLaunching_) {
        const bool anyYouTube = std::any_of(routes.begin(), routes.end(), [](const auto& r) { return r.isYouTube(); });
        launchDeepLink_ = LaunchDeepLink{anyYouTube && hooks_.youtubeLinkAction() != YouTubeLinkAction::queueSilently};
    }
    for (const DeepLinkRoute& route : routes) {
        if (const auto* youtube = std::get_if<DeepLinkRoute::YouTube>(&route.value)) {
            Log::info("YouTubeIntake", "AppDelegate: routing youtube intake", {{"url", ui::linkForLog(youtube->url)}});
            ui::DeepLinkInbox::shared().deliver("quillary.youTubeIntake", youtube->url);
        } else {
            Log::warn("Account", "AppDelegate: ignoring unknown quillary:// deep-link");
        }
    }
}

void AppDelegate::handleForwardedLink(const std::string& link) {
    if (link.empty() || !QUrl(QString::fromStdString(link)).isValid()) return;
    Log::info("Lifecycle", "AppDelegate: received a deep-link forwarded from a duplicate-launch instance",
              {{"url", ui::linkForLog(link)}});
    openLinks({link});
    if (didFinishLaunching_) hooks_.showWindow(true);
}

void AppDelegate::finishLaunching() {
    didFinishLaunching_ = true;
    hooks_.showWindow(!launchDeepLink_ || launchDeepLink_->wantsForeground);
}

void AppDelegate::requestQuit() {
    if (quitting_) return;
    quitting_ = true;
    Log::info("Lifecycle", "AppDelegate: applicationShouldTerminate — requesting graceful queue drain");
    ui::QuitDrainCoordinator::shared().requestDrain([this] {
        Log::info("Lifecycle", "AppDelegate: graceful queue drain complete — terminating");
        hooks_.terminate();
    });
}

}  // namespace quillary::app
