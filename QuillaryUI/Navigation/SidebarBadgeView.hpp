#pragma once

#include <QRectF>
#include <QSizeF>
#include <QString>

#include "QuillaryUI/Navigation/SidebarBadge.hpp"

class QPainter;

// The pill at a sidebar row's trailing edge: white on the accent for counts
// and progress, a pause mark on the tertiary ink while paused, nothing for
// no badge or a count below one. Numbers keep their natural width.
namespace quillary::ui::SidebarBadgeView {

// The text the pill shows; empty for the pause mark and for no pill.
QString text(const SidebarBadge& badge);
bool isVisible(const SidebarBadge& badge);
// The pill's size; zero when nothing is shown.
QSizeF size(const SidebarBadge& badge);
// The width the pill takes in a row, its 8 points of leading space included.
double footprint(const SidebarBadge& badge);
// Draws the pill with its trailing edge at `rect`'s right, centred vertically.
void paint(QPainter& painter, const SidebarBadge& badge, const QRectF& rect, double devicePixelRatio);

}  // namespace quillary::ui::SidebarBadgeView
