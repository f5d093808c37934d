#pragma once

#include <QWidget>

#include "QuillaryUI/Screens/Queue/QueueItem.hpp"

namespace quillary::ui {

// One Up Next episode: a 170-point block of avatar and show title, then the
// episode title.
class UpNextRow : public QWidget {
    Q_OBJECT
public:
    explicit UpNextRow(QueueItem item, QWidget* parent = nullptr);

    const QueueItem& item() const { return item_; }

private:
    QueueItem item_;
};

}  // namespace quillary::ui
