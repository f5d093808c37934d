#pragma once

#include <QStyledItemDelegate>

namespace quillary::ui {

// Draws the queue table's cells: avatar and show, title, status pill,
// step, bar and percentage, and the ETA.
class QueueTableDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit QueueTableDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace quillary::ui
