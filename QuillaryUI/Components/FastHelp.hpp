#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

class QWidget;

namespace quillary::ui {

class HelpBubble;

// Hover help: half a second after the pointer comes to rest on a widget, a
// small bubble with the text appears above it; leaving hides it at once,
// and leaving earlier cancels it. The bubble never takes clicks.
class FastHelp : public QObject {
    Q_OBJECT
public:
    FastHelp(QWidget* target, const QString& text);

    bool isShowing() const;
    HelpBubble* bubble() const { return bubble_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void reveal();

    QWidget* target_;
    QString text_;
    QTimer hoverTask_;
    QPointer<HelpBubble> bubble_;
};

// Gives `target` hover help; the helper lives as long as the target.
FastHelp* fastHelp(QWidget* target, const QString& text);

}  // namespace quillary::ui
