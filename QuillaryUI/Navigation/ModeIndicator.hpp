#pragma once

#include <QAbstractButton>

namespace quillary::ui {

class AppModeController;

// The toolbar pill that shows the app mode and switches it with a click.
// It follows the controller, so a change made elsewhere shows at once; it
// changes nothing itself but asks the controller to toggle.
class ModeIndicator : public QAbstractButton {
    Q_OBJECT
public:
    explicit ModeIndicator(AppModeController& appMode, QWidget* parent = nullptr);

    // The toolbar's shortcut hint, shown under the pill's own help while the
    // shortcut hints are on; empty otherwise.
    void setShortcutHelp(const QString& help);
    bool isHovered() const { return hovered_; }
    // The fill as drawn now.
    QColor fillColour() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool isPower() const;
    void modeChanged();

    AppModeController& appMode_;
    QString shortcutHelp_;
    bool hovered_ = false;
};

}  // namespace quillary::ui
