#pragma once

#include <QWidget>

namespace quillary::ui {

// The expected finish time in the top bar: a chequered flag and the clock
// time on an accent capsule, never cut short.
class FinishETAPill : public QWidget {
    Q_OBJECT
public:
    explicit FinishETAPill(const QString& time, QWidget* parent = nullptr);

    const QString& time() const { return time_; }
    // "Finishes around 09:41", the tooltip and the accessible name.
    QString spoken() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString time_;
};

}  // namespace quillary::ui
