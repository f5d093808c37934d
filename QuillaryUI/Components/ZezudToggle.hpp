#pragma once

#include <optional>

#include <QVariantAnimation>
#include <QWidget>

namespace quillary::ui {

// The on/off switch, bound to the caller's truth value: a click on an
// enabled switch writes the opposite value; a disabled one is dimmed and
// ignores clicks. Any change of the value slides the knob over 0.18 s.
class ZezudToggle : public QWidget {
    Q_OBJECT
public:
    explicit ZezudToggle(bool isOn, std::optional<QString> accessibilityLabel = std::nullopt,
                         QWidget* parent = nullptr);

    bool isOn() const { return isOn_; }
    void setOn(bool on);
    // "On" or "Off", looked up.
    QString accessibleValue() const;
    QSize sizeHint() const override;

signals:
    void toggled(bool isOn);

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool isOn_;
    double position_;
    QVariantAnimation slide_;
};

}  // namespace quillary::ui
