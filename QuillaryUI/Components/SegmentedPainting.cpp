#include "QuillaryUI/Components/SegmentedPainting.hpp"

#include <cmath>

#include <QFontMetricsF>

#include "QuillaryUI/Theme/Shapes.hpp"
#include "QuillaryUI/Theme/Zezud.hpp"
#include "QuillaryUI/Theme/ZezudFont.hpp"

namespace quillary::ui::SegmentedPainting {
namespace {

constexpr double trackPadding = 3;
constexpr double gap = 2;

QFont captionFont(bool selected) { return ZezudFont::system(11, selected ? QFont::DemiBold : QFont::Medium); }

double segmentHeight() { return QFontMetricsF(captionFont(true)).height() + 10; }

}  // namespace

std::vector<QRectF> segmentRects(const std::vector<Segment>& segments) {
    std::vector<QRectF> rects;
    double x = trackPadding;
    for (const Segment& segment : segments) {
        const double width = QFontMetricsF(captionFont(segment.selected)).horizontalAdvance(segment.label) + 20;
        rects.emplace_back(x, trackPadding, width, segmentHeight());
        x += width + gap;
    }
    return rects;
}

QSize size(const std::vector<Segment>& segments) {
    const std::vector<QRectF> rects = segmentRects(segments);
    const double width = rects.empty() ? 2 * trackPadding : rects.back().right() + trackPadding;
    const double height = rects.empty() ? 2 * trackPadding : segmentHeight() + 2 * trackPadding;
    // Room below for the pill's shadow.
    return {int(std::ceil(width)), int(std::ceil(height)) + 1};
}

void paint(QPainter& painter, const std::vector<Segment>& segments) {
    painter.setRenderHint(QPainter::Antialiasing);
    const QSize whole = size(segments);
    painter.fillPath(Shapes::roundedRect(QRectF(0, 0, whole.width(), whole.height() - 1), 9),
                     QColor(Zezud::segBG()));
    const std::vector<QRectF> rects = segmentRects(segments);
    for (size_t i = 0; i < segments.size(); ++i) {
        const Segment& segment = segments[i];
        if (segment.selected) {
            const QPainterPath pill = Shapes::roundedRect(rects[i], 5);
            Shapes::dropShadow(painter, pill, QColor::fromRgbF(0, 0, 0, 0.1f), 2, {0, 1});
            painter.fillPath(pill, QColor(Zezud::segOn()));
        }
        painter.setFont(captionFont(segment.selected));
        painter.setPen(segment.selected ? QColor(Zezud::ink()) : QColor(Zezud::ink2()));
        painter.drawText(rects[i], Qt::AlignCenter, segment.label);
    }
}

}  // namespace quillary::ui::SegmentedPainting
