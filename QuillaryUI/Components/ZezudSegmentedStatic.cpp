#include "QuillaryUI/Components/ZezudSegmentedStatic.hpp"

#include <QPainter>

#include "QuillaryUI/Components/SegmentedPainting.hpp"

namespace quillary::ui {
namespace {

std::vector<SegmentedPainting::Segment> segmentsOf(const std::vector<QString>& options, const QString& selected) {
    std::vector<SegmentedPainting::Segment> segments;
    for (const QString& option : options) segments.push_back({option, option == selected});
    return segments;
}

}  // namespace

ZezudSegmentedStatic::ZezudSegmentedStatic(std::vector<QString> options, QString selected, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), selected_(std::move(selected)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize ZezudSegmentedStatic::sizeHint() const { return SegmentedPainting::size(segmentsOf(options_, selected_)); }

void ZezudSegmentedStatic::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    SegmentedPainting::paint(painter, segmentsOf(options_, selected_));
}

}  // namespace quillary::ui
