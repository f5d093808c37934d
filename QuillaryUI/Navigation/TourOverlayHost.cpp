#include "QuillaryUI/Navigation/TourOverlayHost.hpp"

#include <QEvent>
#include <QPainter>

#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryUI/Notifications/AppNotificationCenter.hpp"
#include "QuillaryUI/Theme/Shapes.hpp"
#include "QuillaryUI/Theme/Zezud.hpp"

namespace quillary::ui {
namespace {

QWidget* anchoredWidget(QWidget* root, const std::string& anchorID) {
    const QString wanted = QString::fromStdString(anchorID);
    for (QWidget* child : root->findChildren<QWidget*>()) {
        if (child->isVisible() && child->property("tourAnchor").toString() == wanted) return child;
    }
    return nullptr;
}

}  // namespace

TourOverlayHost::TourOverlayHost(QWidget* column, StateSource state, std::function<void()> requestTourFork,
                                 AppNotificationCenter& center)
    : QWidget(column), column_(column), state_(std::move(state)), requestTourFork_(std::move(requestTourFork)) {
    column_->installEventFilter(this);
    connect(&center, &AppNotificationCenter::posted, this, [this](const QString& name) {
        if (name != startTourNotification) return;
        Log::info("Tour", "Tour: fork requested");
        if (requestTourFork_) requestTourFork_();
    });
    setGeometry(column_->rect());
    refresh();
}

std::map<std::string, QRect> TourOverlayHost::anchors(const QWidget* root) {
    std::map<std::string, QRect> found;
    for (const QWidget* child : root->findChildren<QWidget*>()) {
        const QVariant anchor = child->property("tourAnchor");
        if (!anchor.isValid() || !child->isVisible()) continue;
        found.try_emplace(anchor.toString().toStdString(), QRect(child->mapTo(root, QPoint(0, 0)), child->size()));
    }
    return found;
}

void TourOverlayHost::follow(const std::string& anchorID) {
    QWidget* target = anchoredWidget(column_, anchorID);
    if (target == followed_) return;
    if (followed_) followed_->removeEventFilter(this);
    followed_ = target;
    if (followed_) followed_->installEventFilter(this);
}

void TourOverlayHost::refresh() {
    const TourState tour = state_ ? state_() : TourState{};
    setAttribute(Qt::WA_TransparentForMouseEvents, !tour.active);
    highlight_.reset();
    if (tour.anchorID) {
        follow(*tour.anchorID);
        const std::map<std::string, QRect> framed = anchors(column_);
        if (auto found = framed.find(*tour.anchorID); found != framed.end()) highlight_ = found->second;
    } else {
        follow({});
    }
    raise();
    update();
}

bool TourOverlayHost::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == column_ && type == QEvent::Resize) setGeometry(column_->rect());
    const bool moved = type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show || type == QEvent::Hide;
    if (moved && (watched == column_ || watched == followed_)) refresh();
    return QWidget::eventFilter(watched, event);
}

void TourOverlayHost::paintEvent(QPaintEvent*) {
    if (!highlight_ || testAttribute(Qt::WA_TransparentForMouseEvents)) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(Zezud::accent()), 2));
    painter.drawPath(Shapes::roundedRect(QRectF(*highlight_).adjusted(-3, -3, 3, 3), 10));
}

}  // namespace quillary::ui
