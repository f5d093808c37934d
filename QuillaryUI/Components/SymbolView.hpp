#pragma once

#include <string>

#include <QWidget>

#include "QuillaryUI/Theme/DynamicColor.hpp"

namespace quillary::ui {

// A symbol image set in a font of a given size, with a scale and opacity
// that an animation may change.
class SymbolView : public QWidget {
    Q_OBJECT
public:
    SymbolView(std::string symbol, double fontSize, DynamicColor color, QWidget* parent = nullptr);
    void setScaleAndOpacity(double scale, double opacity);
    double scale() const { return scale_; }
    double opacity() const { return opacity_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::string symbol_;
    double fontSize_;
    DynamicColor color_;
    double scale_ = 1;
    double opacity_ = 1;
};

}  // namespace quillary::ui
