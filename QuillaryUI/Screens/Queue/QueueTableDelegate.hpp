#pragma once

#include <QStyledItemDelegate>

namespace quillary::ui {

// Draws the queue table's cells: avatar and show, title, status pill,
// step, bar and percentage, and the ETA; the row under the pointer gets a
// faint accent tint unless it is selected.
class QueueTableDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit QueueTableDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The view row under the pointer, -1 for none.
    int hoveredRow() const { return hoveredRow_; }
    void setHoveredRow(int row) { hoveredRow_ = row; }

private:
    int hoveredRow_ = -1;
};

}  // namespace quillary::ui
