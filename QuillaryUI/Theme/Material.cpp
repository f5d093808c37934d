#include "QuillaryUI/Theme/Material.hpp"

#include <algorithm>

namespace quillary::ui {
namespace {

// The luminance-keeping saturation matrix (as CSS's saturate() filter).
QColor saturate(const QColor& color, double amount) {
    const double r = color.redF();
    const double g = color.greenF();
    const double b = color.blueF();
    const double kr = 0.213 * (1 - amount);
    const double kg = 0.715 * (1 - amount);
    const double kb = 0.072 * (1 - amount);
    auto channel = [](double value) { return float(std::clamp(value, 0.0, 1.0)); };
    return QColor::fromRgbF(channel((kr + amount) * r + kg * g + kb * b), channel(kr * r + (kg + amount) * g + kb * b),
                            channel(kr * r + kg * g + (kb + amount) * b), color.alphaF());
}

}  // namespace

const Material& Material::ultraThin() {
    static const Material material(DynamicColor("rgba(255,255,255,0.3)", "rgba(58,60,66,0.3)"), 1.8);
    return material;
}

QColor Material::over(const QColor& backdrop) const { return sourceOver(tint_, saturate(backdrop, saturation_)); }

QColor sourceOver(const QColor& top, const QColor& bottom) {
    const double a = top.alphaF();
    const double b = bottom.alphaF() * (1 - a);
    const double alpha = a + b;
    if (alpha <= 0) return QColor(Qt::transparent);
    auto mix = [&](double t, double u) { return float((t * a + u * b) / alpha); };
    return QColor::fromRgbF(mix(top.redF(), bottom.redF()), mix(top.greenF(), bottom.greenF()),
                            mix(top.blueF(), bottom.blueF()), float(alpha));
}

}  // namespace quillary::ui
