#include "QuillaryUI/Components/UndoToastView.hpp"

#include <cmath>

#include <QFontMetricsF>
#include <QPainter>

#include "QuillaryUI/Components/TextButton.hpp"
#include "QuillaryUI/Localisation/L.hpp"
#include "QuillaryUI/Theme/Shapes.hpp"
#include "QuillaryUI/Theme/Zezud.hpp"
#include "QuillaryUI/Theme/ZezudFont.hpp"

namespace quillary::ui {
namespace {

constexpr double ring = 15;
constexpr double spacing = 8;
constexpr double paddingX = 14;
constexpr double paddingY = 8;
// Room for the shadow: blur 16, 6 points down.
constexpr double shadowRoom = 20;

QFont messageFont() { return ZezudFont::system(12.5, QFont::DemiBold); }

}  // namespace

UndoToastView::UndoToastView(UndoToast toast, double windowSeconds, std::function<void()> onUndo, QWidget* parent)
    : QWidget(parent),
      toast_(std::move(toast)),
      windowSeconds_(windowSeconds),
      undo_(new TextButton(L("Undo"), ZezudFont::system(12, QFont::Bold), Zezud::accent(), this)) {
    setAccessibleName(toast_.message + ". " + L("Undo"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (onUndo) connect(undo_, &QAbstractButton::clicked, this, [onUndo = std::move(onUndo)] { onUndo(); });
    fill_.setEasingCurve(QEasingCurve::Linear);
    connect(&fill_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        progress_ = value.toDouble();
        update();
    });
}

QSize UndoToastView::sizeHint() const {
    const QFontMetricsF metrics(messageFont());
    const QSize button = undo_->sizeHint();
    const double width = paddingX * 2 + ring + spacing + metrics.horizontalAdvance(toast_.message) + spacing + button.width();
    const double height = paddingY * 2 + std::max({ring, metrics.height(), double(button.height())});
    return {int(std::ceil(width + 2 * shadowRoom)), int(std::ceil(height + 2 * shadowRoom))};
}

QRectF UndoToastView::capsuleRect() const {
    return QRectF(rect()).adjusted(shadowRoom, shadowRoom, -shadowRoom, -shadowRoom);
}

void UndoToastView::resizeEvent(QResizeEvent*) {
    const QRectF capsule = capsuleRect();
    const QSize button = undo_->sizeHint();
    undo_->setGeometry(int(capsule.right() - paddingX - button.width()),
                       int(capsule.center().y() - button.height() / 2.0), button.width(), button.height());
}

void UndoToastView::showEvent(QShowEvent*) {
    progress_ = 0;
    fill_.stop();
    fill_.setStartValue(0.0);
    fill_.setEndValue(1.0);
    fill_.setDuration(int(std::llround(windowSeconds_ * 1000)));
    fill_.start();
}

void UndoToastView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule = capsuleRect();
    const QPainterPath shape = Shapes::capsule(capsule);
    Shapes::dropShadow(painter, shape, QColor::fromRgbF(0, 0, 0, 0.3f), 16, {0, 6});
    // The regular translucent material, as near as a flat fill comes to it.
    painter.fillPath(shape, QColor(Zezud::glassStrong()));
    Shapes::stroke(painter, Shapes::capsule(capsule.adjusted(0.25, 0.25, -0.25, -0.25)),
                   QColor::fromRgbF(1, 1, 1, 0.12f), 0.5);

    const QRectF ringRect(capsule.left() + paddingX + 1, capsule.center().y() - ring / 2 + 1, ring - 2, ring - 2);
    painter.setPen(QPen(Zezud::ink3().withOpacity(0.25), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(ringRect);
    painter.setPen(QPen(QColor(Zezud::accent()), 2, Qt::SolidLine, Qt::RoundCap));
    painter.drawArc(ringRect, 90 * 16, -int(std::lround(progress_ * 360 * 16)));

    const double textLeft = capsule.left() + paddingX + ring + spacing;
    painter.setFont(messageFont());
    painter.setPen(QColor(Zezud::ink()));
    painter.drawText(QRectF(textLeft, capsule.top(), undo_->x() - spacing - textLeft, capsule.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, toast_.message);
}

}  // namespace quillary::ui
