#include "QuillaryUI/Components/ZezudToggleStatic.hpp"

#include <QPainter>

#include "QuillaryUI/Components/TogglePainting.hpp"
#include "QuillaryUI/Localisation/L.hpp"

namespace quillary::ui {

ZezudToggleStatic::ZezudToggleStatic(bool isOn, std::optional<QString> accessibilityLabel, QWidget* parent)
    : QWidget(parent), isOn_(isOn) {
    setAccessibleName(accessibilityLabel.value_or(QString()));
    setAccessibleDescription(isOn ? L("On") : L("Off"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize ZezudToggleStatic::sizeHint() const { return TogglePainting::size(); }

void ZezudToggleStatic::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    TogglePainting::paint(painter, isOn_ ? 1 : 0);
}

}  // namespace quillary::ui
