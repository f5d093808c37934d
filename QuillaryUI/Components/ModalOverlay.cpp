#include "QuillaryUI/Components/ModalOverlay.hpp"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "QuillaryUI/Theme/Shapes.hpp"
#include "QuillaryUI/Theme/Zezud.hpp"

namespace quillary::ui {

ModalOverlay::ModalOverlay(std::function<void()> onDismiss, QWidget* content, QWidget* parent)
    : QWidget(parent), onDismiss_(std::move(onDismiss)), content_(content) {
    content_->setParent(this);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    parent->installEventFilter(this);
    content_->installEventFilter(this);
    setGeometry(parent->rect());
    placeContent();
}

QSizeF ModalOverlay::modalMaxSize() const { return QSizeF(width() * 0.8, height() * 0.8); }

QSizeF ModalOverlay::modalMaxSizeFor(const QWidget* widget) {
    for (const QWidget* at = widget ? widget->parentWidget() : nullptr; at; at = at->parentWidget()) {
        if (auto* overlay = qobject_cast<const ModalOverlay*>(at)) return overlay->modalMaxSize();
    }
    return QSizeF(100'000, 100'000);
}

// A sheet's size hint ignores the limits set on it (a fixed size among
// them), and its geometry obeys them; the size is worked out within those
// limits first, so the place, the clip and the sheet agree.
QSize ModalOverlay::contentSize() const {
    const QSize hinted = content_->sizeHint().boundedTo(modalMaxSize().toSize());
    return hinted.expandedTo(content_->minimumSize()).boundedTo(content_->maximumSize());
}

void ModalOverlay::placeContent() {
    const QSize size = contentSize();
    content_->setGeometry(QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size));
    // Aliased, so the sheet also draws its own smooth corners.
    content_->setMask(QRegion(Shapes::roundedRect(QRectF(QPointF(0, 0), QSizeF(content_->size())), Zezud::Radius::sheet)
                                  .toFillPolygon()
                                  .toPolygon()));
}

// Escape reaches the overlay only while it or its sheet has the keyboard
// focus. A sheet that gave one of its own widgets the focus keeps it, also
// while the window is inactive (hiding the window's buttons re-maps it on
// X11, and it gets the keyboard back a moment later): that widget is the one
// the window's keyboard returns to.
void ModalOverlay::showEvent(QShowEvent*) {
    placeContent();
    if (!content_->focusWidget() && !content_->isAncestorOf(QApplication::focusWidget())) {
        setFocus(Qt::PopupFocusReason);
    }
}

void ModalOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.5f));
    const QPainterPath sheet = Shapes::roundedRect(QRectF(content_->geometry()), Zezud::Radius::sheet);
    Shapes::dropShadow(painter, sheet, QColor::fromRgbF(0, 0, 0, 0.4f), 40, {0, 24});
}

void ModalOverlay::resizeEvent(QResizeEvent*) {
    emit modalMaxSizeChanged(modalMaxSize());
    placeContent();
}

void ModalOverlay::mousePressEvent(QMouseEvent* event) {
    // Clicks inside the sheet that the sheet does not take also arrive here.
    if (content_->geometry().contains(event->position().toPoint())) return;
    if (event->button() == Qt::LeftButton && onDismiss_) onDismiss_();
}

void ModalOverlay::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape || (event->key() == Qt::Key_Period && event->modifiers() & Qt::ControlModifier)) {
        if (onDismiss_) onDismiss_();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool ModalOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    if (watched == content_ && event->type() == QEvent::LayoutRequest) placeContent();
    return QWidget::eventFilter(watched, event);
}

}  // namespace quillary::ui
