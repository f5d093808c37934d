#include "QuillaryUI/Components/TokenLabel.hpp"

namespace quillary::ui {

TokenLabel::TokenLabel(const QString& text, const QFont& font, DynamicColor color, QWidget* parent)
    : QLabel(text, parent), color_(std::move(color)) {
    setFont(font);
    setTextFormat(Qt::PlainText);
    applyColor();
    connect(&AppearanceSetting::shared(), &AppearanceSetting::changed, this, [this] { applyColor(); });
}

void TokenLabel::setColor(DynamicColor color) {
    color_ = std::move(color);
    applyColor();
}

void TokenLabel::applyColor() {
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, color_);
    palette.setColor(QPalette::Text, color_);
    setPalette(palette);
}

}  // namespace quillary::ui
