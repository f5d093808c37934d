#include "QuillaryUI/Screens/Queue/FinishETAPill.hpp"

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

constexpr double flagFontSize = 9;
constexpr double spacing = 4;
QFont timeFont() { return ZezudFont::monospacedDigits(11, QFont::Medium); }

}  // namespace

FinishETAPill::FinishETAPill(const QString& time, QWidget* parent) : QWidget(parent), time_(time) {
    setToolTip(spoken());
    setAccessibleName(spoken());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString FinishETAPill::spoken() const { return LText("Finishes around %@", {time_}); }

QSize FinishETAPill::sizeHint() const {
    const QFontMetricsF metrics(timeFont());
    const double width = 8 + SymbolImage::sideForFontSize(flagFontSize) + spacing + metrics.horizontalAdvance(time_) + 8;
    return {int(std::ceil(width)), int(std::ceil(metrics.height() + 6))};
}

void FinishETAPill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(Shapes::capsule(QRectF(rect())), QColor(Zezud::accentSoft()));
    const double side = SymbolImage::sideForFontSize(flagFontSize);
    painter.drawImage(QPointF(8, (height() - side) / 2),
                      SymbolImage::render("flag.checkered", side, Zezud::accent(), painter.device()->devicePixelRatioF()));
    painter.setFont(timeFont());
    painter.setPen(QColor(Zezud::accent()));
    painter.drawText(QRectF(8 + side + spacing, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, time_);
}

}  // namespace quillary::ui
