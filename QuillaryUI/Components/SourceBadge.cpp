#include "QuillaryUI/Components/SourceBadge.hpp"

#include <cmath>

#include <QFontMetricsF>
#include <QPainter>

#include "QuillaryUI/Localisation/L.hpp"
#include "QuillaryUI/Theme/Shapes.hpp"
#include "QuillaryUI/Theme/SymbolImage.hpp"
#include "QuillaryUI/Theme/ZezudFont.hpp"

namespace quillary::ui {
namespace {
constexpr double gap = 4;
QFont labelFont() { return ZezudFont::system(10, QFont::DemiBold); }
double symbolSide() { return SymbolImage::sideForFontSize(9); }
}  // namespace

SourceBadge::SourceBadge(SourceKind source, QWidget* parent) : QWidget(parent), source_(source) {
    setAccessibleName(label());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

SourceBadge::SourceBadge(std::string_view rawString, QWidget* parent)
    : SourceBadge(sourceKindFromRawString(rawString), parent) {}

QString SourceBadge::label() const { return L(labelKey(source_)); }

QSize SourceBadge::sizeHint() const {
    const QFontMetricsF metrics(labelFont());
    return {int(std::ceil(6 + symbolSide() + gap + metrics.horizontalAdvance(label()) + 6)),
            int(std::ceil(std::max(metrics.height(), symbolSide()) + 4))};
}

void SourceBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const SourceColors colors = sourceColors(source_);
    painter.fillPath(Shapes::roundedRect(QRectF(rect()), 6), QColor(colors.background));
    const double side = symbolSide();
    painter.drawImage(QPointF(6, (height() - side) / 2),
                      SymbolImage::render(symbolName(source_), side, colors.foreground, painter.device()->devicePixelRatioF()));
    painter.setFont(labelFont());
    painter.setPen(QColor(colors.foreground));
    painter.drawText(QRectF(6 + side + gap, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, label());
}

}  // namespace quillary::ui
