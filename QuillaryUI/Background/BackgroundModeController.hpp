#pragma once

#include <functional>
#include <memory>

#include <QObject>

#include "QuillaryUI/Background/LoginItemService.hpp"

namespace quillary::ui {

// A regular application shows in the task switcher; an accessory keeps
// working without an entry of its own there.
enum class ActivationPolicy { regular, accessory };

// Turns the background settings into system state: the login item and
// whether the application shows while its window is closed. Main thread.
class BackgroundModeController : public QObject {
    Q_OBJECT
public:
    // Carries a policy change to the desktop; none leaves it recorded only.
    using PolicySink = std::function<void(ActivationPolicy)>;

    explicit BackgroundModeController(std::unique_ptr<LoginItemService> loginItem, PolicySink applyPolicy = {},
                                      QObject* parent = nullptr);

    LoginItemStatus loginStatus() const { return loginStatus_; }
    ActivationPolicy activationPolicy() const { return policy_; }
    bool windowOpen() const { return windowOpen_; }
    bool keepsRunningAfterLastWindow() const { return runInBackground_; }
    LoginItemService& loginItem() { return *loginItem_; }

    void apply(bool runInBackground, bool firstRunComplete, bool hideDockIcon, bool windowOpen);
    void windowOpened();
    void windowClosed();

signals:
    void loginStatusChanged(quillary::ui::LoginItemStatus status);

private:
    void applyLoginItem(bool firstRunComplete);
    void applyDockPolicy();

    std::unique_ptr<LoginItemService> loginItem_;
    PolicySink applyPolicy_;
    LoginItemStatus loginStatus_;
    bool runInBackground_ = false;
    bool hideDockIcon_ = false;
    bool windowOpen_ = true;
    ActivationPolicy policy_ = ActivationPolicy::regular;
};

}  // namespace quillary::ui
