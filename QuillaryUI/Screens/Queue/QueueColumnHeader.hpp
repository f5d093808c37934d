#pragma once

#include <QWidget>

namespace quillary::ui {

// The list-style header over queue rows: Show, Title, Status and ETA at the
// widths of the row's blocks, on the column-header fill.
class QueueColumnHeader : public QWidget {
    Q_OBJECT
public:
    explicit QueueColumnHeader(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};

}  // namespace quillary::ui
