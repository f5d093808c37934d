#pragma once

#include <string>

#include <QLinearGradient>
#include <QRectF>

#include "QuillaryUI/Theme/DynamicColor.hpp"

// The design tokens every screen and component reads: colours for the light
// and the dark appearance, gradients, radii, spacing and the switch metrics.
// Each colour token is made once, on first read, safely from any thread.
namespace quillary::ui::Zezud {

DynamicColor dynamic(std::string light, std::string dark);

const DynamicColor& ink();
const DynamicColor& ink2();
const DynamicColor& ink3();
const DynamicColor& accent();
const DynamicColor& accentSoft();
const DynamicColor& green();
const DynamicColor& red();
const DynamicColor& amber();
const DynamicColor& hair();
const DynamicColor& hairSoft();
const DynamicColor& glass();
const DynamicColor& glassStrong();
const DynamicColor& glassSide();
const DynamicColor& windowBG();
const DynamicColor& tooltipBG();
const DynamicColor& tooltipBorder();
const DynamicColor& toggleOff();
const DynamicColor& segBG();
const DynamicColor& segOn();
const DynamicColor& pillDoneBG();
const DynamicColor& pillDoneFG();
const DynamicColor& pillIdleBG();
const DynamicColor& pillIdleFG();
const DynamicColor& tagRSSBG();
const DynamicColor& tagRSSFG();
const DynamicColor& sheetBG();
const DynamicColor& headerGradTop();
const DynamicColor& headerGradBot();
const DynamicColor& fieldFill();
const DynamicColor& paneFill();
const DynamicColor& paneFillStrong();
const DynamicColor& columnHeader();
const DynamicColor& rowHover();
const DynamicColor& controlFill();
const DynamicColor& controlFillStrong();
const DynamicColor& primaryGradTop();
const DynamicColor& primaryGradBot();
const DynamicColor& dangerGradTop();
const DynamicColor& dangerGradBot();

// Vertical gradients over `rect`: the top stop at the centre of its top edge,
// the bottom stop at the centre of its bottom edge.
QLinearGradient primaryGradient(const QRectF& rect);
QLinearGradient headerGradient(const QRectF& rect);
QLinearGradient dangerGradient(const QRectF& rect);

// The opacity of a disabled control (a factor).
inline constexpr double disabledOpacity = 0.4;

namespace Radius {
inline constexpr double window = 14;
inline constexpr double card = 13;
inline constexpr double sheet = 16;
inline constexpr double field = 9;
inline constexpr double button = 9;
inline constexpr double pillSmall = 6;
inline constexpr double pillCapsule = 11;
}  // namespace Radius

namespace Space {
inline constexpr double xs = 4;
inline constexpr double s = 8;
inline constexpr double m = 12;
inline constexpr double l = 16;
inline constexpr double xl = 24;
}  // namespace Space

// The switch: track size, knob diameter and the knob's travel.
namespace Toggle {
inline constexpr double width = 38;
inline constexpr double height = 23;
inline constexpr double knob = 19;
inline constexpr double travel = 15;
}  // namespace Toggle

}  // namespace quillary::ui::Zezud
