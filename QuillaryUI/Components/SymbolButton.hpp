#pragma once

#include <string>

#include <QAbstractButton>

#include "QuillaryUI/Theme/DynamicColor.hpp"

namespace quillary::ui {

// A bare symbol that clicks: no bezel, no hover look.
class SymbolButton : public QAbstractButton {
    Q_OBJECT
public:
    SymbolButton(std::string symbol, double fontSize, DynamicColor color, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::string symbol_;
    double fontSize_;
    DynamicColor color_;
};

}  // namespace quillary::ui
