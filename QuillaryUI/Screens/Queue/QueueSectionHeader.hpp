#pragma once

#include <QWidget>

namespace quillary::ui {

// The small heading over each section of the queue screen, with a hairline
// under it; the title comes already localised.
class QueueSectionHeader : public QWidget {
    Q_OBJECT
public:
    explicit QueueSectionHeader(const QString& title, QWidget* parent = nullptr);

    const QString& title() const { return title_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString title_;
};

}  // namespace quillary::ui
