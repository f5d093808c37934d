#include "QuillaryUI/Navigation/ProvisioningCoordinator.hpp"

#include <cmath>

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>
#include <fmt/format.h>

#include "QuillaryCore/Diagnostics/Log.hpp"

namespace quillary::ui {
namespace {

constexpr const char* kComponent = "Provisioning";

// Runs `body` on the interface thread. The application object outlives every
// window, so the call is never dropped; `body` checks its own coordinator.
void onInterfaceThread(std::function<void()> body) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(body), Qt::QueuedConnection);
}

}  // namespace

ProvisioningCoordinator::ProvisioningCoordinator(QObject* parent) : QObject(parent) {}

std::optional<QString> ProvisioningCoordinator::statusLine() const {
    if (!isDownloading()) return std::nullopt;
    const long percent = std::lround(state_.fraction * 100);  // halves away from zero
    return QString("Downloading %1 — %2%").arg(QString::fromStdString(engineLabel_)).arg(percent);
}

void ProvisioningCoordinator::setState(ProvisioningState state) {
    state_ = std::move(state);
    emit changed();
}

void ProvisioningCoordinator::reportProgress(double fraction) {
    if (isDownloading()) setState(ProvisioningState::downloading(fraction));
}

void ProvisioningCoordinator::start(ModelProvisioner provisioner, std::shared_ptr<Notifications> notifications) {
    if (taskRunning_) return;
    engineLabel_ = provisioner.engineLabel;
    if (provisioner.isCached()) {
        setState(ProvisioningState::ready());
        return;
    }
    setState(ProvisioningState::downloading(0));
    Log::info(kComponent, "ProvisioningCoordinator: starting model download",
              {{"engine", engineLabel_}, {"sizeGB", fmt::format("{:.1f}", provisioner.sizeGB)}});
    taskRunning_ = true;
    QPointer<ProvisioningCoordinator> self(this);
    QThreadPool::globalInstance()->start([self, provisioner = std::move(provisioner), notifications]() {
        const ProvisioningState final = provisioner.provision([self](double fraction) {
            onInterfaceThread([self, fraction] {
                if (self) self->reportProgress(fraction);
            });
        });
        onInterfaceThread([self, final, notifications] {
            if (self) self->finish(final, notifications.get());
        });
    });
}

void ProvisioningCoordinator::finish(const ProvisioningState& final, Notifications* notifications) {
    setState(final);
    if (final.kind == ProvisioningState::Kind::failed) {
        Log::error(kComponent, "ProvisioningCoordinator: model download failed",
                   {{"engine", engineLabel_}, {"reason", final.message}});
        if (notifications) notifications->seedModelFailed(engineLabel_, final.message);
    } else if (final.kind == ProvisioningState::Kind::ready) {
        Log::info(kComponent, "ProvisioningCoordinator: model ready", {{"engine", engineLabel_}});
        if (notifications) notifications->seedModelReady(engineLabel_);
    }
    taskRunning_ = false;
}

}  // namespace quillary::ui
