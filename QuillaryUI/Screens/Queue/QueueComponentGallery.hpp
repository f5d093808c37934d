#pragma once

#include <QWidget>

namespace quillary::ui {

class QueueViewModel;

// A design gallery of the queue screen's parts over a screen model: a
// header bar with the transport, the five run figures, and a card of
// list-style rows. No screen of the application opens it.
class QueueComponentGallery : public QWidget {
    Q_OBJECT
public:
    explicit QueueComponentGallery(const QueueViewModel& model, QWidget* parent = nullptr);

private:
    QWidget* headerBar();
    QWidget* rowsCard(const QueueViewModel& model);
};

}  // namespace quillary::ui
