#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

#include <QPointer>
#include <QWidget>

namespace quillary::ui {

class AppNotificationCenter;

// The guided tour's layer over the detail column: it marks the frame of the
// view that carries the current step's anchor (a widget whose "tourAnchor"
// property names it) and follows that view as it moves. While the tour is
// not running every click passes through. It also turns a request to start
// the tour into the shell's tour fork.
class TourOverlayHost : public QWidget {
    Q_OBJECT
public:
    struct TourState {
        bool active = false;
        // The current step's anchor, while there is a current step.
        std::optional<std::string> anchorID;
    };
    using StateSource = std::function<TourState()>;

    TourOverlayHost(QWidget* column, StateSource state, std::function<void()> requestTourFork,
                    AppNotificationCenter& center);

    // Reads the tour's state and the anchors again.
    void refresh();
    // The current step's target in this layer's coordinates; none when no
    // view publishes its anchor.
    std::optional<QRect> highlightRect() const { return highlight_; }
    // The anchored views inside `root`, by anchor, framed in `root`'s coordinates.
    static std::map<std::string, QRect> anchors(const QWidget* root);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent*) override;

private:
    void follow(const std::string& anchorID);

    QWidget* column_;
    StateSource state_;
    std::function<void()> requestTourFork_;
    std::optional<QRect> highlight_;
    QPointer<QWidget> followed_;
};

}  // namespace quillary::ui
