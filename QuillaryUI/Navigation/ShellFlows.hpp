#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QObject>

#include "QuillaryCore/Instagram/InstagramProfileProbe.hpp"
#include "QuillaryCore/Shows/SourcePlatform.hpp"
#include "QuillaryUI/Navigation/InstagramSetupReason.hpp"

namespace quillary::ui {

class AppNotificationCenter;
class ShellState;

// The guided flows the window's cards run: the first-run wizard and its
// replay, the tour fork, the Instagram setup wizard, and the reconnect of a
// show that lost its source, which may go through the Instagram wizard
// first. The cards are drawn elsewhere; this decides what their answers
// do. Main thread.
class ShellFlows : public QObject {
    Q_OBJECT
public:
    enum class TourMode { quick, detailed };
    using Done = std::function<void()>;

    struct Provenance {
        SourcePlatform platform = SourcePlatform::podcast;
        std::string prefill;
    };

    struct Services {
        // Throws when settings.yaml cannot be written.
        std::function<void()> saveSettings;
        std::function<void()> applyBackgroundMode;
        std::function<void(TourMode)> startTour;
        std::function<void(Done)> reloadLibrary;
        // Answers on the main thread; the lookups read the library database.
        std::function<void(const std::string& slug, std::function<void(std::optional<Provenance>)>)> provenance;
        std::function<void(std::function<void(bool hasAccount)>)> hasInstagramAccount;
        std::function<void(const std::string& slug, const std::string& prefill,
                           std::function<void(InstagramProbeResult)>)>
            probe;
        // Runs after the flows changed the state, to redraw.
        std::function<void()> stateChanged;
    };

    ShellFlows(ShellState& state, AppNotificationCenter& center, Services services, QObject* parent = nullptr);

    // The shell fills in the objects as it creates them.
    Services& services() { return services_; }

    // The first-run wizard; `tourPendingAtBuild` is firstRunTourPending as
    // it was when the card was built.
    void firstRunAccepted();
    void firstRunFinished(bool tourPendingAtBuild);
    void firstRunCancelled();
    void firstRunBackdropClicked(bool tourPendingAtBuild);

    void tourChosen(TourMode mode);
    void tourSkipped();
    void tourBackdropClicked();

    void openInstagramSetupWizard(const InstagramSetupReason& reason);
    void instagramSetupFinished(const std::optional<std::string>& connectedAccountId);
    void instagramSetupCancelled();
    void instagramSetupBackdropClicked();

    void beginReconnect(const std::string& slug);

private:
    void reconnectWithProvenance(const std::string& slug, const Provenance& provenance);
    void continueReconnect(const std::string& slug, const Provenance& provenance);
    void applyProbeVerdict(InstagramProbeResult verdict, const std::string& slug);
    void changed();

    ShellState& state_;
    AppNotificationCenter& center_;
    Services services_;
};

}  // namespace quillary::ui
