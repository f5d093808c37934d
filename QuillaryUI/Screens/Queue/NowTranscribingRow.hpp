#pragma once

#include <QWidget>

#include "QuillaryUI/Screens/Queue/QueueItem.hpp"

namespace quillary::ui {

// One episode being worked on: avatar, show and episode titles, the phase
// with its progress, and the status pill.
class NowTranscribingRow : public QWidget {
    Q_OBJECT
public:
    explicit NowTranscribingRow(QueueItem item, QWidget* parent = nullptr);

    const QueueItem& item() const { return item_; }

private:
    QWidget* phaseArea();

    QueueItem item_;
};

}  // namespace quillary::ui
