#include "QuillaryUI/Navigation/BannerColumn.hpp"

#include <algorithm>

#include <QGraphicsOpacityEffect>
#include <QRect>
#include <QVariantAnimation>
#include <QWidget>

namespace quillary::ui {

BannerColumn::BannerColumn(Edge edge, int edgeMargin, QWidget* host)
    : QObject(host), edge_(edge), edgeMargin_(edgeMargin), host_(host) {}

BannerColumn::~BannerColumn() {
    for (const Shown& item : shown_) delete item.widget.data();
}

void BannerColumn::setItems(std::vector<Item> items) {
    std::vector<Shown> next;
    std::vector<QWidget*> arriving;
    for (Item& item : items) {
        auto kept = std::find_if(shown_.begin(), shown_.end(), [&](const Shown& shown) {
            return shown.key == item.key && shown.widget;
        });
        if (kept != shown_.end()) {
            next.push_back(*kept);
            shown_.erase(kept);
            continue;
        }
        QWidget* widget = item.make();
        widget->setParent(host_);
        next.push_back(Shown{item.key, item.maxWidth, widget});
        arriving.push_back(widget);
    }
    for (const Shown& gone : shown_) {
        if (gone.widget) leave(gone.widget);
    }
    shown_ = std::move(next);
    place();
    for (QWidget* widget : arriving) arrive(widget);
}

int BannerColumn::widthOf(const Shown& item) const {
    int preferred = item.maxWidth;
    if (preferred <= 0) {
        const int own = item.widget->maximumWidth();
        preferred = own < QWIDGETSIZE_MAX ? own : item.widget->sizeHint().width();
    }
    return std::max(0, std::min(preferred, host_->width() - 2 * spacing));
}

// Top to bottom in the given order either way; the bottom column grows
// upwards from its edge.
void BannerColumn::place() {
    std::vector<QRect> frames;
    int extent = 0;
    for (const Shown& item : shown_) {
        if (!item.widget) continue;
        const int width = widthOf(item);
        const int height =
            item.widget->hasHeightForWidth() ? item.widget->heightForWidth(width) : item.widget->sizeHint().height();
        frames.emplace_back((host_->width() - width) / 2, extent, width, height);
        extent += height + spacing;
    }
    if (!frames.empty()) extent -= spacing;
    const int top = edge_ == Edge::top ? edgeMargin_ : host_->height() - edgeMargin_ - extent;
    std::size_t index = 0;
    for (const Shown& item : shown_) {
        if (!item.widget) continue;
        item.widget->setGeometry(frames[index++].translated(0, top));
    }
}

std::vector<QWidget*> BannerColumn::widgets() const {
    std::vector<QWidget*> shown;
    for (const Shown& item : shown_) {
        if (item.widget) shown.push_back(item.widget);
    }
    return shown;
}

void BannerColumn::moveToward(QWidget* widget, const QRect& to, double progress) const {
    const int travel = int((1 - progress) * (to.height() + edgeMargin_));
    widget->move(to.x(), edge_ == Edge::top ? to.y() - travel : to.y() + travel);
    if (auto* fade = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect())) fade->setOpacity(progress);
}

void BannerColumn::arrive(QWidget* widget) {
    widget->setGraphicsEffect(new QGraphicsOpacityEffect(widget));
    const QRect target = widget->geometry();
    auto* animation = new QVariantAnimation(widget);
    animation->setDuration(animationMs);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    connect(animation, &QVariantAnimation::valueChanged, widget,
            [this, widget, target](const QVariant& value) { moveToward(widget, target, value.toDouble()); });
    // A later placement may have moved the item meanwhile; it ends there.
    connect(animation, &QVariantAnimation::finished, widget, [this, widget] {
        widget->setGraphicsEffect(nullptr);
        place();
    });
    moveToward(widget, target, 0);
    widget->show();
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void BannerColumn::leave(QWidget* widget) {
    widget->setGraphicsEffect(new QGraphicsOpacityEffect(widget));
    const QRect from = widget->geometry();
    auto* animation = new QVariantAnimation(widget);
    animation->setDuration(animationMs);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setStartValue(1.0);
    animation->setEndValue(0.0);
    connect(animation, &QVariantAnimation::valueChanged, widget,
            [this, widget, from](const QVariant& value) { moveToward(widget, from, value.toDouble()); });
    connect(animation, &QVariantAnimation::finished, widget, &QWidget::deleteLater);
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

}  // namespace quillary::ui
