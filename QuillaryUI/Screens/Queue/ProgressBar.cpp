#include "QuillaryUI/Screens/Queue/ProgressBar.hpp"

#include <algorithm>
#include <cmath>

#include <QPainter>

#include "QuillaryUI/Theme/Shapes.hpp"
#include "QuillaryUI/Theme/Zezud.hpp"

namespace quillary::ui {

ProgressBar::ProgressBar(double progress, QWidget* parent) : QWidget(parent), progress_(progress) {}

double ProgressBar::fillWidth() const {
    const double share = std::isnan(progress_) ? 0 : std::clamp(progress_, 0.0, 1.0);
    return share * width();
}

void ProgressBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track(rect());
    painter.fillPath(Shapes::capsule(track), QColor(Zezud::pillIdleBG()));
    if (fillWidth() > 0)
        painter.fillPath(Shapes::capsule(QRectF(0, 0, fillWidth(), track.height())), QColor(Zezud::accent()));
}

}  // namespace quillary::ui
