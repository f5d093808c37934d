#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>

#include "QuillaryCore/Models/Settings.hpp"
#include "QuillaryCore/Tools/Hardware.hpp"
#include "QuillaryCore/Tools/ModelProvisioner.hpp"

class QWidget;

namespace platform::userdefaults {
class UserDefaults;
}

namespace quillary::ui {

// The question before the Qwen3 model, gigabytes large, is downloaded in
// the background: asked at start-up while the settings' engine needs a model
// that is not on this computer and the user has not agreed yet. "Download"
// remembers the answer, so later launches download without asking; "Not
// now" asks again at the next launch. Main thread.
class QwenDownloadConsent : public QObject {
    Q_OBJECT
public:
    static constexpr const char* consentedKey = "qwenDownloadConsented";
    using MakeProvisioner = std::function<ModelProvisioner(const std::string& modelId)>;

    // `startDownload` hands the model to the provisioning coordinator; the
    // alert is window-modal over `window`.
    QwenDownloadConsent(platform::userdefaults::UserDefaults& defaults,
                        std::function<void(ModelProvisioner)> startDownload, QWidget* window,
                        QObject* parent = nullptr);
    ~QwenDownloadConsent() override;

    // The model the settings' engine needs on this machine, when it is Qwen3
    // and its model of the chosen variant is not cached; an engine word no
    // one knows counts as automatic. Blocks (the model's files).
    static std::optional<ModelProvisioner> provisionerIfNeeded(const Settings& settings, ChipTier chipTier,
                                                               int unifiedMemoryGB, const MakeProvisioner& make);
    // The same for this machine and the application's model cache.
    static std::optional<ModelProvisioner> provisionerIfNeeded(const Settings& settings);

    bool consented() const;
    // Shows the alert for this model.
    void ask(ModelProvisioner provisioner);
    // The alert's "Download": remembered, and the pending model fetched.
    void download();

    // The alert while it is shown, else none.
    QMessageBox* alert() const { return alert_; }
    const std::optional<ModelProvisioner>& pendingProvisioner() const { return pending_; }

    // "Download Qwen3-ASR 1.7B-8bit?"; "transcription model" without a model.
    static QString title(const std::optional<ModelProvisioner>& provisioner);
    static QString message(const std::optional<ModelProvisioner>& provisioner);

private:
    platform::userdefaults::UserDefaults& defaults_;
    std::function<void(ModelProvisioner)> startDownload_;
    QPointer<QWidget> window_;
    QPointer<QMessageBox> alert_;
    std::optional<ModelProvisioner> pending_;
};

}  // namespace quillary::ui
