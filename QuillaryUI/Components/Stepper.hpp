#pragma once

#include <cstdint>

#include <QWidget>

namespace quillary::ui {

// The small up-and-down control beside a number: each click moves the
// value by `step`, held to [lower, upper].
class Stepper : public QWidget {
    Q_OBJECT
public:
    Stepper(std::int64_t value, std::int64_t lower, std::int64_t upper, std::int64_t step, QWidget* parent = nullptr);

    std::int64_t value() const { return value_; }
    void setValue(std::int64_t value);
    void stepUp();
    void stepDown();
    QSize sizeHint() const override { return {13, 22}; }

signals:
    void valueChanged(std::int64_t value);

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::int64_t value_;
    std::int64_t lower_;
    std::int64_t upper_;
    std::int64_t step_;
};

}  // namespace quillary::ui
