#include "QuillaryUI/Components/FastHelp.hpp"

#include <QEvent>
#include <QWidget>

#include "QuillaryUI/Components/HelpBubble.hpp"

namespace quillary::ui {
namespace {
constexpr int revealDelayMs = 500;
constexpr int liftPoints = 10;
}  // namespace

FastHelp::FastHelp(QWidget* target, const QString& text) : QObject(target), target_(target), text_(text) {
    hoverTask_.setSingleShot(true);
    hoverTask_.setInterval(revealDelayMs);
    connect(&hoverTask_, &QTimer::timeout, this, [this] { reveal(); });
    target->setAttribute(Qt::WA_Hover);
    target->installEventFilter(this);
}

bool FastHelp::isShowing() const { return bubble_ && bubble_->isVisible(); }

bool FastHelp::eventFilter(QObject* watched, QEvent* event) {
    if (watched != target_) return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::Enter) {
        hoverTask_.start();
    } else if (event->type() == QEvent::Leave || event->type() == QEvent::Hide) {
        hoverTask_.stop();
        if (bubble_) bubble_->hide();
    }
    return QObject::eventFilter(watched, event);
}

void FastHelp::reveal() {
    // Drawn above the neighbouring widgets, in the window's own layer.
    QWidget* window = target_->window();
    if (!bubble_) bubble_ = new HelpBubble(text_, window);
    const QRectF box = bubble_->boxRect();
    const QPoint anchor = target_->mapTo(window, QPoint(0, 0));
    bubble_->move(anchor.x() + (target_->width() - int(box.width())) / 2 - int(box.left()),
                  anchor.y() - liftPoints - int(box.bottom()));
    bubble_->raise();
    bubble_->show();
}

FastHelp* fastHelp(QWidget* target, const QString& text) { return new FastHelp(target, text); }

}  // namespace quillary::ui
