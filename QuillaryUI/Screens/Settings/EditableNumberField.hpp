#pragma once

#include <cstdint>
#include <functional>

#include <QWidget>

namespace quillary::ui {

class SelectAllTextField;
class Stepper;

// One bounded whole-number setting: a compact text field showing the value
// through a display formatter, and a stepper beside it. A typed value is
// clamped into the range; text that is no number keeps the old value.
class EditableNumberField : public QWidget {
    Q_OBJECT
public:
    using Formatter = std::function<QString(std::int64_t)>;

    EditableNumberField(std::int64_t value, std::int64_t lower, std::int64_t upper, std::int64_t step,
                        double minWidth, Formatter displayFormatter = {}, QWidget* parent = nullptr);
    ~EditableNumberField() override;

    std::int64_t value() const { return value_; }
    void setValue(std::int64_t value);
    SelectAllTextField* textField() const { return field_; }
    Stepper* stepper() const { return stepper_; }

signals:
    // Every write of the value, also when it is unchanged.
    void valueChanged(std::int64_t value);

private:
    std::int64_t value_;
    std::int64_t lower_;
    std::int64_t upper_;
    Formatter format_;
    SelectAllTextField* field_;
    Stepper* stepper_;
};

}  // namespace quillary::ui
