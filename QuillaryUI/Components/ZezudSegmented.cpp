#include "QuillaryUI/Components/ZezudSegmented.hpp"

#include <QMouseEvent>
#include <QPainter>

namespace quillary::ui {

ZezudSegmented::ZezudSegmented(std::vector<Option> options, QVariant selection, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), selection_(std::move(selection)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ZezudSegmented::setSelection(const QVariant& selection) {
    selection_ = selection;
    update();
    emit selectionChanged(selection_);
}

std::vector<SegmentedPainting::Segment> ZezudSegmented::segments() const {
    std::vector<SegmentedPainting::Segment> segments;
    for (const Option& option : options_) segments.push_back({option.label, option.value == selection_});
    return segments;
}

QSize ZezudSegmented::sizeHint() const { return SegmentedPainting::size(segments()); }

QRect ZezudSegmented::segmentRect(size_t index) const {
    return SegmentedPainting::segmentRects(segments()).at(index).toRect();
}

void ZezudSegmented::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    SegmentedPainting::paint(painter, segments());
}

void ZezudSegmented::mouseReleaseEvent(QMouseEvent* event) {
    const std::vector<QRectF> rects = SegmentedPainting::segmentRects(segments());
    for (size_t i = 0; i < rects.size(); ++i) {
        if (rects[i].contains(event->position())) {
            setSelection(options_[i].value);
            updateGeometry();
            return;
        }
    }
}

}  // namespace quillary::ui
