#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QVariant>
#include <QVariantMap>

#include "QuillaryUI/Navigation/InstagramSetupReason.hpp"

namespace quillary::ui {

class AppNotificationCenter;

// The small requests the main window answers: find in the selected
// transcript, reconnect a show, open the Instagram setup wizard. Main
// thread.
class AppShellRequestHandlers : public QObject {
    Q_OBJECT
public:
    struct Actions {
        // The guid of the episode selected in the library, if any.
        std::function<std::optional<std::string>()> selectedEpisodeGuid;
        std::function<void(const std::string& slug)> onReconnect;
        std::function<void(const InstagramSetupReason&)> onOpenInstagramWizard;
    };

    AppShellRequestHandlers(AppNotificationCenter& center, Actions actions, QObject* parent = nullptr);

    // The shell fills in the objects as it creates them.
    Actions& actions() { return actions_; }

    static const std::vector<const char*>& names();
    bool handle(const QString& name, const QVariantMap& userInfo, const QVariant& object);

    // The episode the find sheet is open for; none while it is closed.
    const std::optional<std::string>& findTarget() const { return findTarget_; }
    // The search sheet's own close.
    void closeFind();

signals:
    void findTargetChanged();

private:
    void find();

    Actions actions_;
    std::optional<std::string> findTarget_;
};

}  // namespace quillary::ui
