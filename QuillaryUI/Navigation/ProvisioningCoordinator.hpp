#pragma once

#include <memory>
#include <optional>
#include <string>

#include <QObject>
#include <QString>

#include "QuillaryCore/Tools/ModelProvisioner.hpp"

namespace quillary::ui {

// Runs one engine's model download in the background, publishes its
// progress and records an in-app notification when the model is ready or
// the download failed. One per main window; interface thread only. The
// download runs to its end even when the coordinator goes first; its result
// is then dropped.
class ProvisioningCoordinator : public QObject {
    Q_OBJECT
public:
    // The notification centre's side: one notification per engine label.
    class Notifications {
    public:
        virtual ~Notifications() = default;
        virtual void seedModelReady(const std::string& engineLabel) = 0;
        virtual void seedModelFailed(const std::string& engineLabel, const std::string& reason) = 0;
    };

    explicit ProvisioningCoordinator(QObject* parent = nullptr);

    const ProvisioningState& state() const { return state_; }
    const std::string& engineLabel() const { return engineLabel_; }
    bool isDownloading() const { return state_.kind == ProvisioningState::Kind::downloading; }
    // "Downloading <engine> — 43%" while downloading, else none.
    std::optional<QString> statusLine() const;

    // Returns at once. Does nothing while a download it started runs; a
    // cached model is ready at once, without a download or a notification.
    // Without a notification centre the download notifies nobody.
    void start(ModelProvisioner provisioner, std::shared_ptr<Notifications> notifications);

    // A progress fraction of the running download; dropped unless the state
    // is still downloading, so a report that arrives late never overwrites
    // the end.
    void reportProgress(double fraction);

signals:
    // After every change of state() or engineLabel().
    void changed();

private:
    void setState(ProvisioningState state);
    void finish(const ProvisioningState& final, Notifications* notifications);

    ProvisioningState state_;
    std::string engineLabel_;
    bool taskRunning_ = false;
};

}  // namespace quillary::ui
