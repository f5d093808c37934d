#pragma once

#include <optional>
#include <string>

#include <QString>

#include "QuillaryUI/Theme/DynamicColor.hpp"

class QHBoxLayout;
class QLabel;
class QWidget;

namespace quillary::ui {

struct QueueItem;

// Pieces the queue's rows share: the show block, the step text and the
// percentage.
namespace QueueRowParts {

struct AvatarLook {
    double size;
    double cornerRadius;
};

// Avatar and show title, 8 points apart; `width` fixes the block's width.
QWidget* showBlock(const QueueItem& item, AvatarLook look, std::optional<int> width, QWidget* parent);
// "Step 1/2", looked up as "Step %@".
QString stepText(const std::string& stepLabel);
// "45.7%": one decimal, a point, never localised.
QString percentText(double progress);
// A one-line text that is elided at its end when it does not fit.
QLabel* oneLine(const QString& text, double size, int weight, DynamicColor color, QWidget* parent);
// A text that keeps its natural size.
QLabel* fixedText(const QString& text, double size, DynamicColor color, bool monospacedDigits, QWidget* parent);

}  // namespace QueueRowParts
}  // namespace quillary::ui
