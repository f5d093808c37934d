#pragma once

#include <functional>

#include <QPointer>
#include <QWidget>

class QHBoxLayout;
class QLabel;

namespace quillary::ui {

class AppModeController;
class ModeIndicator;
class SymbolButton;

// The window's toolbar row: Back (while there is history), the screen's
// title, the mode indicator, and at the trailing edge the screen's own
// actions and the add button.
class ShellToolbar : public QWidget {
    Q_OBJECT
public:
    explicit ShellToolbar(AppModeController& appMode, QWidget* parent = nullptr);

    void setBackVisible(bool visible);
    void setTitle(const QString& title);
    // As shown, cut to the maximum width.
    QString title() const;
    void setShortcutHints(bool shown);
    // Replaces the screen's actions with those `make` builds; none without it.
    void setScreenActions(const std::function<QWidget*()>& make);

    QWidget* backButton() const;
    QWidget* screenActions() const { return screenActions_; }
    ModeIndicator* modeIndicator() const { return mode_; }

    static constexpr int maximumTitleWidth = 152;

signals:
    void backClicked();
    void addClicked();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void applyColours();

    SymbolButton* back_;
    QLabel* title_;
    ModeIndicator* mode_;
    SymbolButton* add_;
    QHBoxLayout* trailing_;
    QPointer<QWidget> screenActions_;
};

}  // namespace quillary::ui
