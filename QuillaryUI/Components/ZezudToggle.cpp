#include "QuillaryUI/Components/ZezudToggle.hpp"

#include <QMouseEvent>
#include <QPainter>

#include "QuillaryUI/Components/TogglePainting.hpp"
#include "QuillaryUI/Localisation/L.hpp"
#include "QuillaryUI/Theme/Zezud.hpp"

namespace quillary::ui {

ZezudToggle::ZezudToggle(bool isOn, std::optional<QString> accessibilityLabel, QWidget* parent)
    : QWidget(parent), isOn_(isOn), position_(isOn ? 1 : 0) {
    setAccessibleName(accessibilityLabel.value_or(QString()));
    setAccessibleDescription(accessibleValue());
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    slide_.setDuration(180);
    slide_.setEasingCurve(QEasingCurve::InOutQuad);
    connect(&slide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        position_ = value.toDouble();
        update();
    });
}

void ZezudToggle::setOn(bool on) {
    if (on == isOn_) return;
    isOn_ = on;
    setAccessibleDescription(accessibleValue());
    slide_.stop();
    slide_.setStartValue(position_);
    slide_.setEndValue(on ? 1.0 : 0.0);
    slide_.start();
    emit toggled(isOn_);
}

QString ZezudToggle::accessibleValue() const { return isOn_ ? L("On") : L("Off"); }

QSize ZezudToggle::sizeHint() const { return TogglePainting::size(); }

void ZezudToggle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!isEnabled()) painter.setOpacity(Zezud::disabledOpacity);
    TogglePainting::paint(painter, position_);
}

void ZezudToggle::mouseReleaseEvent(QMouseEvent* event) {
    // A disabled widget receives no mouse events; the check keeps the rule
    // in one place should that ever change.
    if (event->button() == Qt::LeftButton && isEnabled() && rect().contains(event->position().toPoint()))
        setOn(!isOn_);
}

}  // namespace quillary::ui
