#pragma once

#include <vector>

#include <QPainter>
#include <QString>

// The segmented control's picture, shared by the live control and its
// static twin: captions on a tinted track, the chosen ones on a raised pill.
namespace quillary::ui::SegmentedPainting {

struct Segment {
    QString label;
    bool selected = false;
};

QSize size(const std::vector<Segment>& segments);
// The rectangle of each segment, left to right, inside a control at (0, 0).
std::vector<QRectF> segmentRects(const std::vector<Segment>& segments);
void paint(QPainter& painter, const std::vector<Segment>& segments);

}  // namespace quillary::ui::SegmentedPainting
