#include "QuillaryUI/Components/StatusPill.hpp"

#include <cmath>

#include <QFontMetricsF>
#include <QPainter>

#include "QuillaryUI/Localisation/L.hpp"
#include "QuillaryUI/Theme/Shapes.hpp"
#include "QuillaryUI/Theme/ZezudFont.hpp"

namespace quillary::ui {
namespace {
constexpr double dot = 5;
constexpr double gap = 4;
QFont labelFont() { return ZezudFont::monospacedDigits(10, QFont::DemiBold); }
}  // namespace

StatusPill::StatusPill(EpisodeStatusUI status, QWidget* parent) : QWidget(parent), status_(status) {
    setAccessibleName(label());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

StatusPill::StatusPill(std::string_view rawString, QWidget* parent)
    : StatusPill(episodeStatusFromRawString(rawString), parent) {}

QString StatusPill::label() const { return L(labelKey(status_)); }

QSize StatusPill::sizeHint() const {
    const QFontMetricsF metrics(labelFont());
    return {int(std::ceil(7 + dot + gap + metrics.horizontalAdvance(label()) + 7)), int(std::ceil(metrics.height() + 6))};
}

void StatusPill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const StatusColors colors = statusColors(status_);
    painter.fillPath(Shapes::capsule(QRectF(rect())), QColor(colors.background));
    QPainterPath circle;
    circle.addEllipse(QRectF(7, (height() - dot) / 2, dot, dot));
    painter.fillPath(circle, QColor(colors.foreground));
    painter.setFont(labelFont());
    painter.setPen(QColor(colors.foreground));
    painter.drawText(QRectF(7 + dot + gap, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, label());
}

}  // namespace quillary::ui
