#include "QuillaryUI/Theme/Zezud.hpp"

namespace quillary::ui::Zezud {

DynamicColor dynamic(std::string light, std::string dark) { return DynamicColor(std::move(light), std::move(dark)); }

const DynamicColor& ink() {
    static const DynamicColor token = dynamic("#1d1d1f", "#f2f3f5");
    return token;
}

const DynamicColor& ink2() {
    static const DynamicColor token = dynamic("#6e6e73", "#aab0bb");
    return token;
}

const DynamicColor& ink3() {
    static const DynamicColor token = dynamic("#8e8e93", "#7d828c");
    return token;
}

const DynamicColor& accent() {
    static const DynamicColor token = dynamic("#007aff", "#0a84ff");
    return token;
}

const DynamicColor& accentSoft() {
    static const DynamicColor token = dynamic("rgba(0,122,255,0.14)", "rgba(10,132,255,0.22)");
    return token;
}

const DynamicColor& green() {
    static const DynamicColor token = dynamic("#28cd41", "#32d74b");
    return token;
}

const DynamicColor& red() {
    static const DynamicColor token = dynamic("#ff3b30", "#ff453a");
    return token;
}

const DynamicColor& amber() {
    static const DynamicColor token = dynamic("#ff9500", "#ff9f0a");
    return token;
}

const DynamicColor& hair() {
    static const DynamicColor token = dynamic("rgba(0,0,0,0.08)", "rgba(255,255,255,0.09)");
    return token;
}

const DynamicColor& hairSoft() {
    static const DynamicColor token = dynamic("rgba(0,0,0,0.055)", "rgba(255,255,255,0.06)");
    return token;
}

const DynamicColor& glass() {
    static const DynamicColor token = dynamic("rgba(255,255,255,0.72)", "rgba(44,48,56,0.58)");
    return token;
}

const DynamicColor& glassStrong() {
    static const DynamicColor token = dynamic("rgba(255,255,255,0.86)", "rgba(52,57,66,0.66)");
    return token;
}

const DynamicColor& glassSide() {
    static const DynamicColor token = dynamic("rgba(246,248,251,0.62)", "rgba(32,35,42,0.55)");
    return token;
}

const DynamicColor& windowBG() {
    static const DynamicColor token = dynamic("#cdd9e6", "#16191f");
    return token;
}

const DynamicColor& tooltipBG() {
    static const DynamicColor token = dynamic("#ffffff", "#3a4250");
    return token;
}

const DynamicColor& tooltipBorder() {
    static const DynamicColor token = dynamic("rgba(0,0,0,0.12)", "rgba(255,255,255,0.16)");
    return token;
}

const DynamicColor& toggleOff() {
    static const DynamicColor token = dynamic("rgba(120,120,128,0.28)", "rgba(255,255,255,0.16)");
    return token;
}

const DynamicColor& segBG() {
    static const DynamicColor token = dynamic("rgba(120,120,128,0.16)", "rgba(255,255,255,0.08)");
    return token;
}

const DynamicColor& segOn() {
    static const DynamicColor token = dynamic("#ffffff", "rgba(255,255,255,0.16)");
    return token;
}

const DynamicColor& pillDoneBG() {
    static const DynamicColor token = dynamic("rgba(52,168,83,0.14)", "rgba(52,200,120,0.18)");
    return token;
}

const DynamicColor& pillDoneFG() {
    static const DynamicColor token = dynamic("#1f7a37", "#5fd99a");
    return token;
}

const DynamicColor& pillIdleBG() {
    static const DynamicColor token = dynamic("rgba(120,120,128,0.16)", "rgba(255,255,255,0.1)");
    return token;
}

const DynamicColor& pillIdleFG() {
    static const DynamicColor token = dynamic("#5c5c61", "#9aa0aa");
    return token;
}

const DynamicColor& tagRSSBG() {
    static const DynamicColor token = dynamic("rgba(224,160,46,0.16)", "rgba(224,160,46,0.2)");
    return token;
}

const DynamicColor& tagRSSFG() {
    static const DynamicColor token = dynamic("#a9741a", "#e8b86a");
    return token;
}

const DynamicColor& sheetBG() {
    static const DynamicColor token = dynamic("rgba(255,255,255,1.0)", "rgba(48,52,60,1.0)");
    return token;
}

const DynamicColor& headerGradTop() {
    static const DynamicColor token = dynamic("rgba(255,255,255,0.66)", "rgba(255,255,255,0.06)");
    return token;
}

const DynamicColor& headerGradBot() {
    static const DynamicColor token = dynamic("rgba(255,255,255,0.42)", "rgba(255,255,255,0.03)");
    return token;
}

const DynamicColor& fieldFill() {
    static const DynamicColor token = dynamic("rgba(255,255,255,0.85)", "rgba(255,255,255,0.08)");
    return token;
}

const DynamicColor& paneFill() {
    static const DynamicColor token = dynamic("rgba(255,255,255,0.5)", "rgba(44,48,56,0.5)");
    return token;
}

const DynamicColor& paneFillStrong() {
    static const DynamicColor token = dynamic("rgba(255,255,255,0.55)", "rgba(52,57,66,0.55)");
    return token;
}

const DynamicColor& columnHeader() {
    static const DynamicColor token = dynamic("rgba(255,255,255,0.4)", "rgba(255,255,255,0.05)");
    return token;
}

const DynamicColor& rowHover() {
    static const DynamicColor token = dynamic("rgba(0,0,0,0.04)", "rgba(255,255,255,0.06)");
    return token;
}

const DynamicColor& controlFill() {
    static const DynamicColor token = dynamic("rgba(255,255,255,0.7)", "rgba(255,255,255,0.1)");
    return token;
}

const DynamicColor& controlFillStrong() {
    static const DynamicColor token = dynamic("rgba(255,255,255,0.85)", "rgba(255,255,255,0.12)");
    return token;
}

const DynamicColor& primaryGradTop() {
    static const DynamicColor token = dynamic("#3a9bff", "#0a84ff");
    return token;
}

const DynamicColor& primaryGradBot() {
    static const DynamicColor token = dynamic("#007aff", "#0a6fe0");
    return token;
}

const DynamicColor& dangerGradTop() {
    static const DynamicColor token = dynamic("#ff5147", "#ff5d54");
    return token;
}

const DynamicColor& dangerGradBot() {
    static const DynamicColor token = dynamic("#ff3b30", "#ff453a");
    return token;
}

namespace {
QLinearGradient vertical(const QRectF& rect, const DynamicColor& top, const DynamicColor& bottom) {
    QLinearGradient gradient(QPointF(rect.center().x(), rect.top()), QPointF(rect.center().x(), rect.bottom()));
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    return gradient;
}
}  // namespace

QLinearGradient primaryGradient(const QRectF& rect) { return vertical(rect, primaryGradTop(), primaryGradBot()); }
QLinearGradient headerGradient(const QRectF& rect) { return vertical(rect, headerGradTop(), headerGradBot()); }
QLinearGradient dangerGradient(const QRectF& rect) { return vertical(rect, dangerGradTop(), dangerGradBot()); }

}  // namespace quillary::ui::Zezud
