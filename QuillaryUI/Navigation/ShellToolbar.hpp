#pragma once

#include <QWidget>

class QLabel;

namespace quillary::ui {

class AppModeController;
class ModeIndicator;
class SymbolButton;

// The window's toolbar row: Back (while there is history), the screen's
// title, the mode indicator, and the add button at the trailing edge.
class ShellToolbar : public QWidget {
    Q_OBJECT
public:
    explicit ShellToolbar(AppModeController& appMode, QWidget* parent = nullptr);

    void setBackVisible(bool visible);
    void setTitle(const QString& title);
    void setShortcutHints(bool shown);

    QWidget* backButton() const;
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
};

}  // namespace quillary::ui
