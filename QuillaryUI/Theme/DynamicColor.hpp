#pragma once

#include <string>

#include <QColor>

#include "QuillaryUI/Theme/Appearance.hpp"

namespace quillary::ui {

// A colour token: one colour text per appearance, parsed afresh each time
// it is resolved. Converts to the colour of the current appearance.
class DynamicColor {
public:
    DynamicColor(std::string light, std::string dark) : light_(std::move(light)), dark_(std::move(dark)) {}

    QColor resolved(Appearance appearance) const;
    operator QColor() const { return resolved(AppearanceSetting::current()); }
    // The same colour with its alpha multiplied by `opacity`.
    QColor withOpacity(double opacity) const;

private:
    std::string light_;
    std::string dark_;
};

}  // namespace quillary::ui
