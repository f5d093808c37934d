#pragma once

#include <chrono>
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

    // The source the user picked to follow a show again under its slug.
    struct PickedSource {
        std::string slug;
        std::string url;
        std::string title;
        std::optional<std::string> artworkURL;
        SourcePlatform platform = SourcePlatform::podcast;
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
        // Records the snooze of a show's reconnect prompt; a failure is
        // ignored. Calls back on the main thread.
        std::function<void(const std::string& slug, std::chrono::system_clock::time_point until, Done)> deferProvenance;
        // Follows the show again from the picked source and clears its
        // snooze; answers on the main thread with what went wrong, or none.
        std::function<void(const PickedSource&, std::function<void(std::optional<std::string> error)>)> bindSource;
        // Polls the show that was bound again and applies its back-catalogue
        // policy; answers whether the followed-shows file holds the show.
        std::function<void(const std::string& slug, std::function<void(bool found)>)> ingestReconnected;
        std::function<void(Done)> refreshStatusSnapshot;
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
    // Snoozes the reconnect prompt for a day and closes the panel.
    void deferReconnect(const std::string& slug);
    // Binds the picked source; on failure the panel stays for another pick.
    void completeReconnect(const PickedSource& source);

private:
    void reconnectWithProvenance(const std::string& slug, const Provenance& provenance);
    void continueReconnect(const std::string& slug, const Provenance& provenance);
    void applyProbeVerdict(InstagramProbeResult verdict, const std::string& slug);
    void finishReconnect(const PickedSource& source);
    void reload(Done then);
    void changed();

    ShellState& state_;
    AppNotificationCenter& center_;
    Services services_;
};

}  // namespace quillary::ui
