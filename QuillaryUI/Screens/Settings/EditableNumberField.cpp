#include "QuillaryUI/Screens/Settings/EditableNumberField.hpp"

#include <cmath>

#include <QHBoxLayout>

#include "QuillaryUI/Components/Stepper.hpp"
#include "QuillaryUI/Screens/Settings/ClampedInt.hpp"
#include "QuillaryUI/Screens/Settings/SelectAllTextField.hpp"

namespace quillary::ui {

EditableNumberField::EditableNumberField(std::int64_t value, std::int64_t lower, std::int64_t upper,
                                         std::int64_t step, double minWidth, Formatter displayFormatter,
                                         QWidget* parent)
    : QWidget(parent),
      value_(value),
      lower_(lower),
      upper_(upper),
      format_(displayFormatter ? std::move(displayFormatter)
                               : Formatter([](std::int64_t number) { return QString::number(number); })),
      field_(new SelectAllTextField(
          format_(value), [this] { return QString::number(value_); },
          [this](const QString& typed) { setValue(clampedInt(typed.toStdString(), lower_, upper_, value_)); }, this)),
      stepper_(new Stepper(value, lower, upper, step, this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    field_->setMinimumWidth(int(std::ceil(minWidth)));
    row->addWidget(field_);
    row->addWidget(stepper_, 0, Qt::AlignVCenter);
    connect(stepper_, &Stepper::valueChanged, this, [this](std::int64_t stepped) {
        if (stepped != value_) setValue(stepped);
    });
}

// The field goes first: losing focus as it goes commits, and that commit
// must still find this object whole.
EditableNumberField::~EditableNumberField() { delete field_; }

void EditableNumberField::setValue(std::int64_t value) {
    value_ = value;
    if (stepper_->value() != value) stepper_->setValue(value);
    field_->showValueText(format_(value_));
    emit valueChanged(value_);
}

}  // namespace quillary::ui
