#pragma once

#include <optional>

#include <QWidget>

namespace quillary::ui {

// The switch drawn for a fixed state, at full opacity, without behaviour.
class ZezudToggleStatic : public QWidget {
    Q_OBJECT
public:
    explicit ZezudToggleStatic(bool isOn, std::optional<QString> accessibilityLabel = std::nullopt,
                               QWidget* parent = nullptr);
    bool isOn() const { return isOn_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool isOn_;
};

}  // namespace quillary::ui
