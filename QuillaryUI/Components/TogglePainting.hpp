#pragma once

#include <QPainter>

// The switch's picture, shared by the live switch and its static twin:
// a capsule track (green when on) with a white knob. `position` runs from
// 0 (off, knob at the leading end) to 1 (on, knob at the trailing end).
namespace quillary::ui::TogglePainting {

// Room kept around the 38 × 23 track for the knob's shadow.
inline constexpr int margin = 1;
QSize size();
void paint(QPainter& painter, double position);

}  // namespace quillary::ui::TogglePainting
