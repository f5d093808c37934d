#include "QuillaryUI/Navigation/DetailArea.hpp"

#include <QPainter>
#include <QVBoxLayout>

#include "QuillaryUI/Navigation/PlaceholderScreen.hpp"
#include "QuillaryUI/Navigation/ScreenTopBarPublisher.hpp"
#include "QuillaryUI/Theme/Zezud.hpp"

namespace quillary::ui {

DetailArea::DetailArea(ScreenFactory makeScreen, QWidget* parent) : QWidget(parent), makeScreen_(std::move(makeScreen)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

DetailArea::ScreenFactory DetailArea::placeholderScreens() {
    return [](SidebarItem item) -> QWidget* { return new PlaceholderScreen(item); };
}

void DetailArea::show(std::optional<SidebarItem> selectedItem, int resetNonce) {
    if (screen_ != nullptr && shownItem_ == selectedItem && shownNonce_ == resetNonce) return;
    shownItem_ = selectedItem;
    shownNonce_ = resetNonce;
    if (screen_ != nullptr) {
        layout()->removeWidget(screen_);
        screen_->deleteLater();
    }
    screen_ = makeScreen_(selectedItem.value_or(SidebarItem::library));
    layout()->addWidget(screen_);
    for (ScreenTopBarPublisher* publisher : screen_->findChildren<ScreenTopBarPublisher*>())
        connect(publisher, &ScreenTopBarPublisher::changed, this, &DetailArea::screenTopBarChanged);
    emit screenTopBarChanged();
}

ScreenTopBar DetailArea::screenTopBar() const { return ScreenTopBarPublisher::gathered(screen_); }

void DetailArea::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(Zezud::windowBG()));
}

}  // namespace quillary::ui
