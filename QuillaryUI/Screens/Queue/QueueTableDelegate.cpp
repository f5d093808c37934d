#include "QuillaryUI/Screens/Queue/QueueTableDelegate.hpp"

#include <QAbstractProxyModel>
#include <QFontMetricsF>
#include <QPainter>

#include "QuillaryUI/Components/ShowAvatar.hpp"
#include "QuillaryUI/Components/StatusPill.hpp"
#include "QuillaryUI/Localisation/L.hpp"
#include "QuillaryUI/Screens/Queue/QueueRowParts.hpp"
#include "QuillaryUI/Screens/Queue/QueueTableModel.hpp"
#include "QuillaryUI/Theme/Shapes.hpp"
#include "QuillaryUI/Theme/Zezud.hpp"
#include "QuillaryUI/Theme/ZezudFont.hpp"

namespace quillary::ui {
namespace {

const QueueItem& itemAt(const QModelIndex& index) {
    const auto* proxy = qobject_cast<const QAbstractProxyModel*>(index.model());
    const QModelIndex source = proxy ? proxy->mapToSource(index) : index;
    return static_cast<const QueueTableModel*>(source.model())->item(source.row());
}

// Draws a widget in the cell, vertically centred, from `x`.
void drawWidget(QPainter& painter, QWidget& widget, double x, const QRect& cell) {
    widget.resize(widget.sizeHint());
    painter.save();
    painter.translate(x, cell.center().y() - widget.height() / 2.0 + 0.5);
    widget.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    painter.restore();
}

double drawText(QPainter& painter, const QString& text, const QFont& font, const QColor& color, double x,
                const QRect& cell, bool elide) {
    painter.setFont(font);
    painter.setPen(color);
    const QFontMetricsF metrics(font);
    const QString shown = elide ? metrics.elidedText(text, Qt::ElideRight, cell.right() - x) : text;
    painter.drawText(QRectF(x, cell.top(), cell.right() - x + 1, cell.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     shown);
    return x + metrics.horizontalAdvance(shown);
}

void paintProgress(QPainter& painter, const QueueItem& item, const QRect& cell) {
    double x = cell.left();
    if (!item.progress) {
        drawText(painter, L("—"), ZezudFont::system(12), Zezud::ink3(), x, cell, false);
        return;
    }
    const QFont small = ZezudFont::monospacedDigits(10.5, QFont::Medium);
    if (item.stepLabel) x = drawText(painter, QueueRowParts::stepText(*item.stepLabel), small, Zezud::ink3(), x, cell, false) + 6;
    const QRectF track(x, cell.center().y() - 1, 84, 3);
    painter.fillPath(Shapes::capsule(track), QColor(Zezud::pillIdleBG()));
    const double share = std::clamp(*item.progress, 0.0, 1.0);
    if (share > 0)
        painter.fillPath(Shapes::capsule(QRectF(x, track.top(), 84 * share, 3)), QColor(Zezud::accent()));
    drawText(painter, QueueRowParts::percentText(*item.progress), small, Zezud::ink2(), x + 84 + 6, cell, false);
}

}  // namespace

QueueTableDelegate::QueueTableDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

void QueueTableDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem background = option;
    background.text.clear();
    QStyledItemDelegate::paint(painter, background, QModelIndex());
    if (option.state & QStyle::State_Selected) painter->fillRect(option.rect, QColor(Zezud::accentSoft()));
    else if (index.row() == hoveredRow_) painter->fillRect(option.rect, Zezud::accent().withOpacity(0.035));
    const QueueItem& item = itemAt(index);
    const QRect cell = option.rect.adjusted(8, 0, -8, 0);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setClipRect(option.rect);
    switch (index.column()) {
        case QueueTableModel::show: {
            ShowAvatar avatar(std::nullopt, item.initials, item.avatarColors, {20, 5, 9});
            drawWidget(*painter, avatar, cell.left(), cell);
            drawText(*painter, QString::fromStdString(item.showTitle), ZezudFont::system(12.5, QFont::Medium),
                     Zezud::ink(), cell.left() + 28, cell, true);
            break;
        }
        case QueueTableModel::title:
            drawText(*painter, QString::fromStdString(item.episodeTitle), ZezudFont::system(12.5), Zezud::ink(),
                     cell.left(), cell, true);
            break;
        case QueueTableModel::status: {
            StatusPill pill(item.status);
            drawWidget(*painter, pill, cell.left(), cell);
            break;
        }
        case QueueTableModel::progress: paintProgress(*painter, item, cell); break;
        case QueueTableModel::eta:
            drawText(*painter, QString::fromStdString(item.eta), ZezudFont::monospacedDigits(12), Zezud::ink2(),
                     cell.left(), cell, true);
            break;
        default: break;
    }
    painter->restore();
}

QSize QueueTableDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    return {QueueTableModel::spec(index.column()).idealWidth, 34};
}

}  // namespace quillary::ui
