#pragma once

#include <functional>
#include <map>
#include <vector>

#include <QObject>
#include <QPointer>

#include "QuillaryUI/Navigation/ShellState.hpp"

class QWidget;

namespace quillary::ui {

class BannerColumn;
class LowDiskWarningController;
class ShellFlows;
class UndoToastController;

// The window-level layers over the main window's split view, in their
// fixed stacking order: the modal cards (each on a dimmed backdrop whose
// click clears exactly that card), the banner column at the top edge and
// the column of transient items at the bottom edge. Built from the shell's
// state on every sync; while any root card is up the windows' title-bar
// buttons are hidden. The cards of the About, What's New, repair, tour,
// first-run and Instagram flows are not part of this build: each names its
// card. Main thread.
class ShellOverlayStack : public QObject {
    Q_OBJECT
public:
    static constexpr int topBannerWidth = 560;
    static constexpr int bottomBannerWidth = 520;

    // The layers cover `host`; `changed` runs after a layer changed the
    // state (a backdrop click, a banner closed).
    ShellOverlayStack(ShellState& state, ShellFlows& flows, LowDiskWarningController& lowDiskWarning,
                      UndoToastController& undoToast, QWidget* host, std::function<void()> changed);
    ~ShellOverlayStack() override;

    // Makes and drops layers to match the state, then raises them in order.
    void sync();
    void resize();
    // The layers' widgets shown now, bottom first; the banner columns
    // count only while they hold something.
    std::vector<QWidget*> widgets() const;
    // The card of a modal layer while it is up.
    QWidget* card(ShellState::Overlay overlay) const;
    const BannerColumn& topBanners() const { return *topBanners_; }
    const BannerColumn& bottomBanners() const { return *bottomBanners_; }

    // For every window of the application: hides (or shows again) the
    // close, minimise and zoom buttons of its title bar.
    static void setWindowButtonsHidden(bool hidden);

signals:
    // The set of root cards went from none to some, or back.
    void rootOverlayPresentedChanged(bool presented);

private:
    void mirrorLowDiskWarning();
    QWidget* makeCard(ShellState::Overlay overlay);
    void backdropClicked(ShellState::Overlay overlay);
    void syncBanners();
    void raiseInOrder();

    ShellState& state_;
    ShellFlows& flows_;
    LowDiskWarningController& lowDiskWarning_;
    UndoToastController& undoToast_;
    QWidget* host_;
    std::function<void()> changed_;
    std::map<ShellState::Overlay, QPointer<QWidget>> cards_;
    BannerColumn* topBanners_;
    BannerColumn* bottomBanners_;
    bool rootOverlayPresented_ = false;
};

}  // namespace quillary::ui
