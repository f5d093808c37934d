#include "QuillaryUI/Components/SheetBackButton.hpp"

#include <cmath>

#include <QFontMetricsF>
#include <QPainter>

#include "QuillaryUI/Localisation/L.hpp"
#include "QuillaryUI/Theme/Shapes.hpp"
#include "QuillaryUI/Theme/SymbolImage.hpp"
#include "QuillaryUI/Theme/Zezud.hpp"
#include "QuillaryUI/Theme/ZezudFont.hpp"

namespace quillary::ui {
namespace {
constexpr double symbolSize = 11;
constexpr double captionSize = 12.5;
}  // namespace

SheetBackButton::SheetBackButton(std::function<void()> action, QWidget* parent) : QAbstractButton(parent) {
    setText(L("Back"));
    setAccessibleName(L("Back"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (action) connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
}

QSize SheetBackButton::sizeHint() const {
    const QFontMetricsF metrics(ZezudFont::system(captionSize, QFont::DemiBold));
    const double width = SymbolImage::sideForFontSize(symbolSize) + 3 + metrics.horizontalAdvance(text()) + 12;
    return {int(std::ceil(width)), int(std::ceil(metrics.height() + 6))};
}

void SheetBackButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (hovered_) painter.fillPath(Shapes::roundedRect(QRectF(rect()), 7), QColor(Zezud::accentSoft()));
    const double side = SymbolImage::sideForFontSize(symbolSize);
    painter.drawImage(QPointF(6, (height() - side) / 2),
                      SymbolImage::render("chevron.left", side, Zezud::accent(), painter.device()->devicePixelRatioF()));
    painter.setFont(ZezudFont::system(captionSize, QFont::DemiBold));
    painter.setPen(QColor(Zezud::accent()));
    painter.drawText(QRectF(6 + side + 3, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

void SheetBackButton::enterEvent(QEnterEvent*) {
    hovered_ = true;
    update();
}

void SheetBackButton::leaveEvent(QEvent*) {
    hovered_ = false;
    update();
}

}  // namespace quillary::ui
