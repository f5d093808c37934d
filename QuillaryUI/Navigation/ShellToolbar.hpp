#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace quillary::ui {

class SymbolButton;

// The window's toolbar row: Back (while there is history), the screen's
// title, the mode indicator, and the add button at the trailing edge.
class ShellToolbar : public QWidget {
    Q_OBJECT
public:
    explicit ShellToolbar(QWidget* parent = nullptr);

    void setBackVisible(bool visible);
    void setTitle(const QString& title);
    void setPowerMode(bool power);
    void setShortcutHints(bool shown);

    QWidget* backButton() const;

    static constexpr int maximumTitleWidth = 152;

signals:
    void backClicked();
    void modeClicked();
    void addClicked();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void applyColours();

    SymbolButton* back_;
    QLabel* title_;
    QPushButton* mode_;
    SymbolButton* add_;
    bool power_ = false;
};

}  // namespace quillary::ui
