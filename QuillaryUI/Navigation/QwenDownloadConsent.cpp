#include "QuillaryUI/Navigation/QwenDownloadConsent.hpp"

#include <QMessageBox>
#include <QPushButton>
#include <fmt/format.h>

#include "Platform/UserDefaults/UserDefaults.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Diagnostics/LogRedaction.hpp"
#include "QuillaryCore/Transcription/EngineSelector.hpp"
#include "QuillaryQwen/QwenProvisioning.hpp"
#include "QuillaryQwen/QwenTranscriber.hpp"
#include "QuillaryUI/Localisation/L.hpp"

namespace quillary::ui {

QwenDownloadConsent::QwenDownloadConsent(platform::userdefaults::UserDefaults& defaults,
                                         std::function<void(ModelProvisioner)> startDownload, QWidget* window,
                                         QObject* parent)
    : QObject(parent), defaults_(defaults), startDownload_(std::move(startDownload)), window_(window) {}

QwenDownloadConsent::~QwenDownloadConsent() {
    if (alert_) alert_->deleteLater();
}

std::optional<ModelProvisioner> QwenDownloadConsent::provisionerIfNeeded(const Settings& settings, ChipTier chipTier,
                                                                         int unifiedMemoryGB,
                                                                         const MakeProvisioner& make) {
    const TranscriptionEngine preference =
        transcriptionEngineFromRawValue(settings.transcriptionEngine).value_or(TranscriptionEngine::automatic);
    if (EngineSelector::resolve(preference, chipTier, unifiedMemoryGB) != ResolvedEngine::qwen) return std::nullopt;
    ModelProvisioner provisioner = make(qwen::QwenTranscriber::modelIdForVariant(settings.qwenModel));
    if (provisioner.isCached()) return std::nullopt;
    return provisioner;
}

std::optional<ModelProvisioner> QwenDownloadConsent::provisionerIfNeeded(const Settings& settings) {
    return provisionerIfNeeded(settings, Hardware::chipTier(), Hardware::unifiedMemoryGB(),
                               [](const std::string& modelId) { return qwen::QwenProvisioning::provisioner(modelId); });
}

bool QwenDownloadConsent::consented() const { return defaults_.boolValue(consentedKey).value_or(false); }

QString QwenDownloadConsent::title(const std::optional<ModelProvisioner>& provisioner) {
    return LText("Download %@?", {provisioner ? QString::fromStdString(provisioner->engineLabel)
                                              : L("transcription model")});
}

QString QwenDownloadConsent::message(const std::optional<ModelProvisioner>& provisioner) {
    const QString label = provisioner ? QString::fromStdString(provisioner->engineLabel) : QString();
    const QString size = QString::fromStdString(fmt::format("{:.1f}", provisioner ? provisioner->sizeGB : 0.0));
    return LText("The %@ model needs about %@ GB. It downloads in the background — pending episodes transcribe once "
                 "it's ready.",
                 {label, size});
}

void QwenDownloadConsent::ask(ModelProvisioner provisioner) {
    pending_ = std::move(provisioner);
    if (alert_) alert_->deleteLater();
    const QString heading = title(pending_);
    // The title goes into the text too: window titles are not shown everywhere.
    alert_ = new QMessageBox(QMessageBox::Question, heading, heading, QMessageBox::NoButton, window_);
    alert_->setInformativeText(message(pending_));
    QPushButton* accept = alert_->addButton(L("Download"), QMessageBox::AcceptRole);
    alert_->addButton(L("Not now"), QMessageBox::RejectRole);
    alert_->setDefaultButton(accept);
    QPointer<QMessageBox> shown = alert_;
    connect(alert_, &QMessageBox::finished, this, [this, shown, accept] {
        if (!shown) return;
        // "Not now" changes nothing: the next launch asks again.
        const bool agreed = shown->clickedButton() == accept;
        shown->deleteLater();
        if (agreed) download();
    });
    alert_->open();
}

void QwenDownloadConsent::download() {
    try {
        defaults_.setBool(consentedKey, true);
    } catch (const std::exception& error) {
        Log::warn("Provisioning", "Qwen3 download consent could not be stored — the next launch asks again",
                  {{"error", LogRedaction::errorLogText(error)}});
    }
    if (pending_ && startDownload_) startDownload_(*pending_);
}

}  // namespace quillary::ui
