#include "QuillaryUI/Theme/DynamicColor.hpp"

#include "QuillaryUI/Theme/ColorFromHex.hpp"

namespace quillary::ui {

QColor DynamicColor::resolved(Appearance appearance) const {
    return colorFromHex(appearance == Appearance::dark ? dark_ : light_);
}

QColor DynamicColor::withOpacity(double opacity) const {
    QColor color = *this;
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

}  // namespace quillary::ui
