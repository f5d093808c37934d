#pragma once

#include <QColor>

#include "QuillaryUI/Theme/DynamicColor.hpp"

namespace quillary::ui {

// The platform's translucent materials as an opaque Qt window can show them.
// A material blurs what lies beneath it, deepens its colours and lays its
// tint over the result. Inside our windows what lies beneath is the flat
// window background, which a blur leaves as it is, so a material comes down
// to its colour lift and its tint over that backdrop.
class Material {
public:
    // The thinnest: most of the backdrop shows through.
    static const Material& ultraThin();

    // What the material makes of a flat `backdrop`, in the current appearance.
    QColor over(const QColor& backdrop) const;

private:
    Material(DynamicColor tint, double saturation) : tint_(std::move(tint)), saturation_(saturation) {}

    DynamicColor tint_;
    // 1 leaves the backdrop's colours as they are; more deepens them.
    double saturation_;
};

// `top` painted over `bottom` (source-over), as one colour.
QColor sourceOver(const QColor& top, const QColor& bottom);

}  // namespace quillary::ui
