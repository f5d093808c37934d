#include "QuillaryUI/Navigation/ScreenTopBarPublisher.hpp"

#include <QWidget>

namespace quillary::ui {

ScreenTopBarPublisher::ScreenTopBarPublisher(Source source, QWidget* screen)
    : QObject(screen), source_(std::move(source)) {}

ScreenTopBar ScreenTopBarPublisher::gathered(const QWidget* screen) {
    ScreenTopBar bar = ScreenTopBarKey::defaultValue();
    if (screen == nullptr) return bar;
    // Depth first, each object before its children: the order of the views.
    for (const ScreenTopBarPublisher* publisher : screen->findChildren<ScreenTopBarPublisher*>())
        ScreenTopBarKey::reduce(bar, publisher->value());
    return bar;
}

}  // namespace quillary::ui
