#include "QuillaryUI/Components/StatsBand.hpp"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QPainter>

#include "QuillaryUI/Theme/Shapes.hpp"
#include "QuillaryUI/Theme/Zezud.hpp"
#include "QuillaryUI/Theme/ZezudFont.hpp"

namespace quillary::ui {
namespace {

constexpr double paddingX = 15;
constexpr double paddingY = 11;
constexpr double lineGap = 2;
// Room around the band for its shadow (blur 7, 2 points down).
constexpr int shadowRoom = 8;

QFont figureFont() { return ZezudFont::monospacedDigits(14, QFont::DemiBold); }
QFont captionFont() { return ZezudFont::system(10.5); }

double tileHeight() {
    return paddingY * 2 + QFontMetricsF(figureFont()).height() + lineGap + QFontMetricsF(captionFont()).height();
}

}  // namespace

StatsBand::StatsBand(std::vector<StatItem> stats, Style style, QWidget* parent)
    : QWidget(parent), stats_(std::move(stats)), style_(style) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize StatsBand::sizeHint() const {
    if (stats_.empty()) return {0, 0};
    double widest = 0;
    for (const StatItem& stat : stats_) {
        widest = std::max({widest, QFontMetricsF(figureFont()).horizontalAdvance(stat.value),
                           QFontMetricsF(captionFont()).horizontalAdvance(stat.label)});
    }
    return {int(std::ceil((widest + 2 * paddingX) * double(stats_.size()))) + 2 * shadowRoom,
            int(std::ceil(tileHeight())) + 2 * shadowRoom};
}

QSize StatsBand::minimumSizeHint() const { return sizeHint(); }

std::vector<QRectF> StatsBand::tileRects() const {
    std::vector<QRectF> rects;
    if (stats_.empty()) return rects;
    const double band = width() - 2 * shadowRoom;
    const double tile = band / double(stats_.size());
    for (size_t i = 0; i < stats_.size(); ++i) rects.emplace_back(shadowRoom + tile * double(i), shadowRoom, tile, tileHeight());
    return rects;
}

void StatsBand::paintEvent(QPaintEvent*) {
    if (stats_.empty()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF band(shadowRoom, shadowRoom, width() - 2 * shadowRoom, tileHeight());
    const QPainterPath shape = Shapes::roundedRect(band, Zezud::Radius::card);
    Shapes::dropShadow(painter, shape, QColor::fromRgbF(0.12f, 0.24f, 0.35f, 0.06f), 7, {0, 2});
    painter.fillPath(shape, QColor(Zezud::glass()));
    Shapes::stroke(painter, shape, Zezud::hair(), 0.5);
    painter.setClipPath(shape);
    const std::vector<QRectF> tiles = tileRects();
    for (size_t i = 0; i < stats_.size(); ++i) paintTile(painter, stats_[i], tiles[i], i + 1 == stats_.size());
}

void StatsBand::paintTile(QPainter& painter, const StatItem& stat, const QRectF& tile, bool isLast) const {
    const QRectF inner = tile.adjusted(paddingX, paddingY, -paddingX, -paddingY);
    const double figureHeight = QFontMetricsF(figureFont()).height();
    painter.setFont(figureFont());
    painter.setPen(QColor(Zezud::ink()));
    painter.drawText(QRectF(inner.left(), inner.top(), inner.width(), figureHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     stat.value);
    painter.setFont(captionFont());
    painter.setPen(QColor(Zezud::ink3()));
    painter.drawText(QRectF(inner.left(), inner.top() + figureHeight + lineGap, inner.width(),
                            QFontMetricsF(captionFont()).height()),
                     Qt::AlignLeft | Qt::AlignVCenter, stat.label);
    if (!isLast) painter.fillRect(QRectF(tile.right() - 0.5, tile.top(), 0.5, tile.height()), QColor(Zezud::hairSoft()));
}

}  // namespace quillary::ui
