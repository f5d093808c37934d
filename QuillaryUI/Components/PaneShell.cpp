#include "QuillaryUI/Components/PaneShell.hpp"

#include "QuillaryUI/Theme/Zezud.hpp"

namespace quillary::ui::PaneShell {

QVBoxLayout* install(QScrollArea& area) {
    area.setFrameShape(QFrame::NoFrame);
    area.setWidgetResizable(true);
    area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area.setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* content = new QWidget(&area);
    auto applyBackground = [&area, content] {
        QPalette palette = content->palette();
        palette.setColor(QPalette::Window, Zezud::windowBG());
        content->setPalette(palette);
        area.viewport()->setPalette(palette);
    };
    content->setAutoFillBackground(true);
    area.viewport()->setAutoFillBackground(true);
    applyBackground();
    QObject::connect(&AppearanceSetting::shared(), &AppearanceSetting::changed, content, applyBackground);
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(24, 24, 24, 24);
    stack->setSpacing(12);
    stack->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    area.setWidget(content);
    return stack;
}

}  // namespace quillary::ui::PaneShell
