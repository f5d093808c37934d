#include "QuillaryUI/Screens/CommandPalette/CommandPaletteRow.hpp"

#include <cmath>

#include <QFontMetricsF>
#include <QPainter>

#include "QuillaryUI/Theme/Shapes.hpp"
#include "QuillaryUI/Theme/SymbolImage.hpp"
#include "QuillaryUI/Theme/Zezud.hpp"
#include "QuillaryUI/Theme/ZezudFont.hpp"

namespace quillary::ui {
namespace {

constexpr int sideInset = 10;
constexpr int verticalInset = 7;
constexpr int iconFrame = 18;
constexpr int iconGap = 10;
constexpr double symbolSize = 13;

QFont titleFont() { return ZezudFont::system(13, QFont::Medium); }
QFont subtitleFont() { return ZezudFont::system(11); }

}  // namespace

CommandPaletteRow::CommandPaletteRow(const QString& title, const QString& subtitle, std::string systemImage,
                                     int flatIndex, QWidget* parent)
    : QAbstractButton(parent), subtitle_(subtitle), systemImage_(std::move(systemImage)), flatIndex_(flatIndex) {
    setText(title);
    setAccessibleName(title + ", " + subtitle);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(rowHeight());
}

void CommandPaletteRow::setHighlighted(bool highlighted) {
    if (highlighted_ == highlighted) return;
    highlighted_ = highlighted;
    update();
}

int CommandPaletteRow::rowHeight() {
    const double text = QFontMetricsF(titleFont()).height() + 1 + QFontMetricsF(subtitleFont()).height();
    return 2 * verticalInset + int(std::ceil(text));
}

QSize CommandPaletteRow::sizeHint() const { return {0, rowHeight()}; }

void CommandPaletteRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    if (highlighted_) painter.fillPath(Shapes::roundedRect(bounds, 8), QColor(Zezud::accentSoft()));
    const QColor iconColour = highlighted_ ? QColor(Zezud::accent()) : QColor(Zezud::ink2());
    const double side = SymbolImage::sideForFontSize(symbolSize);
    const QImage icon = SymbolImage::render(systemImage_, side, iconColour, devicePixelRatioF());
    painter.drawImage(QRectF(sideInset + (iconFrame - side) / 2, bounds.center().y() - side / 2, side, side), icon);
    const double textLeft = sideInset + iconFrame + iconGap;
    const double textWidth = width() - sideInset - textLeft;
    const QFontMetricsF titleMetrics(titleFont());
    const QRectF titleRect(textLeft, verticalInset, textWidth, titleMetrics.height());
    painter.setFont(titleFont());
    painter.setPen(QColor(Zezud::ink()));
    painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(text(), Qt::ElideRight, titleRect.width()));
    const QFontMetricsF subtitleMetrics(subtitleFont());
    const QRectF subtitleRect(textLeft, titleRect.bottom() + 1, textWidth, subtitleMetrics.height());
    painter.setFont(subtitleFont());
    painter.setPen(QColor(Zezud::ink3()));
    painter.drawText(subtitleRect, Qt::AlignLeft | Qt::AlignVCenter,
                     subtitleMetrics.elidedText(subtitle_, Qt::ElideRight, subtitleRect.width()));
}

}  // namespace quillary::ui
