#pragma once

#include <QWidget>

#include "QuillaryUI/Screens/Queue/QueueItem.hpp"

namespace quillary::ui {

// One queue item as a list row under `QueueColumnHeader`: show, title, a
// status block with pill, step, percentage and bar, and the ETA. The row
// tints while the pointer is over it.
class QueueRow : public QWidget {
    Q_OBJECT
public:
    explicit QueueRow(QueueItem item, QWidget* parent = nullptr);

    const QueueItem& item() const { return item_; }
    bool isHovered() const { return isHovered_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    QWidget* statusBlock();

    QueueItem item_;
    bool isHovered_ = false;
};

}  // namespace quillary::ui
