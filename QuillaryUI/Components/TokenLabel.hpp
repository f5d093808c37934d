#pragma once

#include <QLabel>

#include "QuillaryUI/Theme/DynamicColor.hpp"

namespace quillary::ui {

// A text in a fixed font whose colour is a token, kept right when the
// appearance changes. Shows its text verbatim.
class TokenLabel : public QLabel {
    Q_OBJECT
public:
    TokenLabel(const QString& text, const QFont& font, DynamicColor color, QWidget* parent = nullptr);
    void setColor(DynamicColor color);

private:
    void applyColor();
    DynamicColor color_;
};

}  // namespace quillary::ui
