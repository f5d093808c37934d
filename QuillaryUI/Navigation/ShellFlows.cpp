#include "QuillaryUI/Navigation/ShellFlows.hpp"

#include <QPointer>

#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Diagnostics/LogRedaction.hpp"
#include "QuillaryUI/Localisation/L.hpp"
#include "QuillaryUI/Navigation/ShellReactions.hpp"
#include "QuillaryUI/Navigation/ShellState.hpp"
#include "QuillaryUI/Notifications/AppNotificationCenter.hpp"

namespace quillary::ui {
namespace {

constexpr std::chrono::seconds reconnectDeferral{86'400};

}  // namespace

ShellFlows::ShellFlows(ShellState& state, AppNotificationCenter& center, Services services, QObject* parent)
    : QObject(parent), state_(state), center_(center), services_(std::move(services)) {}

void ShellFlows::changed() {
    if (services_.stateChanged) services_.stateChanged();
}

void ShellFlows::firstRunAccepted() {
    try {
        if (services_.saveSettings) services_.saveSettings();
        Log::info("AppShell", "First-run wizard: disclaimer acceptance persisted");
    } catch (const std::exception& error) {
        Log::error("AppShell", "First-run wizard: failed to persist disclaimer acceptance", {{"error", LogRedaction::errorLogText(error)}});
    }
    if (services_.applyBackgroundMode) services_.applyBackgroundMode();
}

void ShellFlows::firstRunFinished(bool tourPendingAtBuild) {
    state_.firstRunTourPending = false;
    state_.showWizard = false;
    changed();
    if (!tourPendingAtBuild) return;
    AppNotificationCenter::nextTurn(this, [this] {
        state_.requestTourFork();
        changed();
    });
}

void ShellFlows::firstRunCancelled() {
    Log::info("AppShell", "First-run wizard replay cancelled");
    state_.showWizard = false;
    changed();
}

// A real first run cannot be clicked away.
void ShellFlows::firstRunBackdropClicked(bool tourPendingAtBuild) {
    if (!tourPendingAtBuild) firstRunCancelled();
}

void ShellFlows::tourChosen(TourMode mode) {
    state_.showTourFork = false;
    changed();
    if (services_.startTour) services_.startTour(mode);
}

void ShellFlows::tourSkipped() {
    Log::info("Tour", "Tour: fork skipped");
    tourBackdropClicked();
}

void ShellFlows::tourBackdropClicked() {
    state_.showTourFork = false;
    changed();
}

void ShellFlows::openInstagramSetupWizard(const InstagramSetupReason& reason) {
    Log::info("AppShell", "InstagramSetupWizard: opening", {{"reason", instagramSetupReasonLogName(reason)}});
    state_.instagramSetupWizardReason = reason;
    state_.showInstagramSetupWizard = true;
    changed();
}

void ShellFlows::instagramSetupFinished(const std::optional<std::string>& connectedAccountId) {
    Log::info("AppShell", "InstagramSetupWizard: finished, reloading account-dependent UI",
              {{"connectedAccountId", connectedAccountId.value_or("none")}});
    state_.showInstagramSetupWizard = false;
    center_.post(instagramAccountsChangedNotification);
    const std::optional<std::string> resume = connectedAccountId ? state_.pendingReconnectSlug : std::nullopt;
    state_.pendingReconnectSlug.reset();
    changed();
    auto resumeReconnect = [self = QPointer(this), resume] {
        if (!self || !resume) return;
        Log::info("Reconnect", "Reconnect: resuming after Instagram setup", {{"slug", *resume}});
        self->beginReconnect(*resume);
    };
    if (services_.reloadLibrary) {
        services_.reloadLibrary(resumeReconnect);
    } else {
        resumeReconnect();
    }
}

void ShellFlows::instagramSetupCancelled() {
    state_.showInstagramSetupWizard = false;
    state_.pendingReconnectSlug.reset();
    changed();
}

// The stored slug stays: a later setup still resumes its reconnect.
void ShellFlows::instagramSetupBackdropClicked() {
    state_.showInstagramSetupWizard = false;
    changed();
}

void ShellFlows::beginReconnect(const std::string& slug) {
    auto withProvenance = [self = QPointer(this), slug](std::optional<Provenance> found) {
        if (!self) return;
        self->reconnectWithProvenance(
            slug, found.value_or(Provenance{SourcePlatform::podcast, ShellReactions::reconnectPrefillFromSlug(slug)}));
    };
    if (services_.provenance) {
        services_.provenance(slug, withProvenance);
    } else {
        withProvenance(std::nullopt);
    }
}

void ShellFlows::reconnectWithProvenance(const std::string& slug, const Provenance& provenance) {
    Log::info("Reconnect", "Reconnect begun", {{"slug", slug}, {"platform", std::string(rawValue(provenance.platform))}});
    if (provenance.platform != SourcePlatform::instagram) {
        continueReconnect(slug, provenance);
        return;
    }
    auto fork = [self = QPointer(this), slug, provenance](bool hasAccount) {
        if (!self) return;
        if (hasAccount) {
            Log::info("Reconnect", "Reconnect: Instagram routing fork",
                      {{"slug", slug}, {"target", "reconnectPanel"}, {"accountConfigured", "true"}});
            self->continueReconnect(slug, provenance);
            return;
        }
        Log::info("Reconnect", "Reconnect: Instagram routing fork",
                  {{"slug", slug}, {"target", "wizard"}, {"accountConfigured", "false"}, {"resumeAfterSetup", "true"}});
        self->state_.pendingReconnectSlug = slug;
        self->state_.instagramSetupWizardReason = InstagramSetupReason::noAccount();
        self->state_.showInstagramSetupWizard = true;
        self->changed();
    };
    if (services_.hasInstagramAccount) {
        services_.hasInstagramAccount(fork);
    } else {
        fork(false);
    }
}

void ShellFlows::continueReconnect(const std::string& slug, const Provenance& provenance) {
    const bool instagram = provenance.platform == SourcePlatform::instagram;
    state_.reconnectProbeState =
        instagram ? ShellState::ReconnectProbeState::probing : ShellState::ReconnectProbeState::notProbed;
    state_.reconnectTarget = ShellState::ReconnectTarget{slug, provenance.platform, provenance.prefill};
    changed();
    if (instagram && services_.probe) {
        services_.probe(slug, provenance.prefill, [self = QPointer(this), slug](InstagramProbeResult verdict) {
            if (self) self->applyProbeVerdict(verdict, slug);
        });
    }
    center_.post(navigateToTabNotification, {{"tab", "Add"}});
}

// A verdict for a reconnect that has since moved on is dropped.
void ShellFlows::applyProbeVerdict(InstagramProbeResult verdict, const std::string& slug) {
    const auto& target = state_.reconnectTarget;
    if (!target || target->slug != slug || target->platform != SourcePlatform::instagram) return;
    switch (verdict) {
    case InstagramProbeResult::exists: state_.reconnectProbeState = ShellState::ReconnectProbeState::exists; break;
    case InstagramProbeResult::gone: state_.reconnectProbeState = ShellState::ReconnectProbeState::gone; break;
    case InstagramProbeResult::indeterminate:
        state_.reconnectProbeState = ShellState::ReconnectProbeState::notProbed;
        break;
    }
    changed();
}

void ShellFlows::deferReconnect(const std::string& slug) {
    const auto until = std::chrono::system_clock::now() + reconnectDeferral;
    auto afterRecord = [self = QPointer(this), slug] {
        if (!self) return;
        Log::info("Reconnect", "Reconnect deferred to tomorrow", {{"slug", slug}});
        self->state_.reconnectTarget.reset();
        self->changed();
        if (self->services_.refreshStatusSnapshot) self->services_.refreshStatusSnapshot([] {});
    };
    if (services_.deferProvenance) {
        services_.deferProvenance(slug, until, afterRecord);
    } else {
        afterRecord();
    }
}

void ShellFlows::completeReconnect(const PickedSource& source) {
    auto afterBind = [self = QPointer(this), source](std::optional<std::string> error) {
        if (!self) return;
        if (!error) {
            self->finishReconnect(source);
            return;
        }
        Log::error("Reconnect", "Reconnect: failed to bind picked source", {{"slug", source.slug}, {"error", *error}});
        self->center_.post(showErrorNotification, {{"title", L("Couldn't reconnect this show")},
                                                   {"detail", L("Check the source and pick another result.")}});
    };
    if (services_.bindSource) {
        services_.bindSource(source, afterBind);
    } else {
        afterBind(std::string("nothing can follow shows in this window"));
    }
}

void ShellFlows::finishReconnect(const PickedSource& source) {
    Log::info("Reconnect", "Reconnect: bound picked source to existing slug",
              {{"slug", source.slug}, {"platform", std::string(rawValue(source.platform))}, {"url", source.url}});
    state_.reconnectTarget.reset();
    changed();
    center_.post(navigateToTabNotification, {{"tab", "Shows"}});
    const std::string slug = source.slug;
    auto confirm = [self = QPointer(this), slug] {
        if (!self) return;
        self->center_.post(selectShowNotification, {{"slug", QString::fromStdString(slug)}});
        self->center_.post(showErrorNotification, {{"title", L("Reconnected — transcripts kept")}, {"style", "success"}});
    };
    auto refreshStatus = [self = QPointer(this), confirm] {
        if (!self) return;
        if (self->services_.refreshStatusSnapshot) {
            self->services_.refreshStatusSnapshot(confirm);
        } else {
            confirm();
        }
    };
    auto ingest = [self = QPointer(this), slug, refreshStatus] {
        if (!self) return;
        if (!self->services_.ingestReconnected) return refreshStatus();
        self->services_.ingestReconnected(slug, [self, refreshStatus](bool found) {
            if (!self) return;
            if (found) {
                self->reload(refreshStatus);
            } else {
                refreshStatus();
            }
        });
    };
    reload(ingest);
}

void ShellFlows::reload(Done then) {
    if (services_.reloadLibrary) {
        services_.reloadLibrary(std::move(then));
    } else {
        then();
    }
}

}  // namespace quillary::ui
