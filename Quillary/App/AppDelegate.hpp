#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QObject>

#include "QuillaryCore/Models/YouTubeLinkAction.hpp"

namespace quillary::app {

// Whether the application should come to the front for the links that
// started it.
struct LaunchDeepLink {
    bool wantsForeground = false;
};

// The application's life-cycle answers: routes links of the application's
// scheme into the main window's deep-link inbox, brings the window up,
// keeps running without a window when asked to, and lets the queue drain
// before quitting. Main thread.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        // Reads youtube_link_action from settings.yaml (built-in default
        // when unreadable).
        std::function<YouTubeLinkAction()> youtubeLinkAction;
        // Shows the main window, bringing it to the front when asked.
        std::function<void(bool activate)> showWindow;
        // Ends the event loop.
        std::function<void()> terminate;
    };

    explicit AppDelegate(Hooks hooks, QObject* parent = nullptr);

    // Links the application is asked to open, at launch or later.
    void openLinks(const std::vector<std::string>& links);
    // A link a later launch of the same user handed over.
    void handleForwardedLink(const std::string& link);
    void finishLaunching();
    // The quit request: drains the queue, then terminates.
    void requestQuit();

    bool didFinishLaunching() const { return didFinishLaunching_; }
    bool isQuitting() const { return quitting_; }
    const std::optional<LaunchDeepLink>& launchDeepLink() const { return launchDeepLink_; }

private:
    Hooks hooks_;
    bool didFinishLaunching_ = false;
    bool quitting_ = false;
    std::optional<LaunchDeepLink> launchDeepLink_;
};

}  // namespace quillary::app
