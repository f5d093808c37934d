#include "QuillaryUI/Screens/Add/StagedFileRow.hpp"

#include <cmath>

#include <QFontMetricsF>
#include <QPainter>

#include "QuillaryUI/Screens/Add/AddFileStaging.hpp"
#include "QuillaryUI/Screens/Add/CandidateMarks.hpp"
#include "QuillaryUI/Theme/Shapes.hpp"
#include "QuillaryUI/Theme/SymbolImage.hpp"
#include "QuillaryUI/Theme/Zezud.hpp"
#include "QuillaryUI/Theme/ZezudFont.hpp"

namespace quillary::ui {
namespace {

constexpr double paddingX = 12;
constexpr double paddingY = 8;
constexpr double spacing = 10;
constexpr double tickSide = 16;
constexpr double lineGap = 1;
constexpr double fadedOpacity = 0.55;

QFont nameFont() { return ZezudFont::system(12.5, QFont::DemiBold); }
QFont metaFont() { return ZezudFont::system(10.5); }

}  // namespace

StagedFileRow::StagedFileRow(IngestCandidate candidate, bool isSelected, std::function<void()> onToggle,
                             QWidget* parent)
    : QAbstractButton(parent), candidate_(std::move(candidate)), isSelected_(isSelected) {
    setAccessibleName(QString::fromStdString(candidate_.name()) + ", " + candidateMeta(candidate_));
    setEnabled(candidate_.isIngestable());
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [onToggle = std::move(onToggle)] { onToggle(); });
}

QSize StagedFileRow::sizeHint() const {
    const double text = QFontMetricsF(nameFont()).height() + lineGap + QFontMetricsF(metaFont()).height();
    return {240, int(std::ceil(std::max(CandidateIcon::side, text) + 2 * paddingY))};
}

void StagedFileRow::paintTickBox(QPainter& painter, QPointF origin) const {
    const QPainterPath box = Shapes::roundedRect(QRectF(origin, QSizeF(tickSide, tickSide)), 4);
    painter.fillPath(box, isSelected_ ? QColor(Zezud::accent()) : QColor(Zezud::controlFillStrong()));
    Shapes::stroke(painter, box, isSelected_ ? QColor(Zezud::accent()) : QColor(Zezud::hair()), 0.5);
    if (!isSelected_) return;
    const double glyph = SymbolImage::sideForFontSize(9);
    painter.drawImage(QRectF(origin.x() + (tickSide - glyph) / 2, origin.y() + (tickSide - glyph) / 2, glyph, glyph),
                      SymbolImage::render("checkmark", glyph, Qt::white, devicePixelRatioF()));
}

void StagedFileRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) painter.setOpacity(fadedOpacity);
    const double middle = height() / 2.0;
    double x = paddingX;
    paintTickBox(painter, {x, middle - tickSide / 2});
    x += tickSide + spacing;
    CandidateIcon::paint(painter, {x, middle - CandidateIcon::side / 2}, candidate_.mediaType, devicePixelRatioF());
    x += CandidateIcon::side + spacing;

    const QSizeF badge = CandidateBadge::size(candidate_.isIngestable());
    const double badgeLeft = width() - paddingX - badge.width();
    CandidateBadge::paint(painter, {badgeLeft, middle - badge.height() / 2}, candidate_.isIngestable());

    const QFontMetricsF name(nameFont());
    const QFontMetricsF meta(metaFont());
    const double textWidth = std::max(0.0, badgeLeft - spacing - x);
    double y = middle - (name.height() + lineGap + meta.height()) / 2;
    painter.setFont(nameFont());
    painter.setPen(QColor(Zezud::ink()));
    painter.drawText(QRectF(x, y, textWidth, name.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     name.elidedText(QString::fromStdString(candidate_.name()), Qt::ElideMiddle, textWidth));
    y += name.height() + lineGap;
    painter.setFont(metaFont());
    painter.setPen(QColor(Zezud::ink3()));
    painter.drawText(QRectF(x, y, textWidth, meta.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     meta.elidedText(candidateMeta(candidate_), Qt::ElideRight, textWidth));
}

}  // namespace quillary::ui
