#include "QuillaryUI/Background/WindowCloseInterceptor.hpp"

#include <QCloseEvent>
#include <QWidget>

namespace quillary::ui {

WindowCloseInterceptor::WindowCloseInterceptor(std::function<bool()> shouldHideOnClose, std::function<void()> onHidden,
                                               QObject* parent)
    : QObject(parent), shouldHideOnClose_(std::move(shouldHideOnClose)), onHidden_(std::move(onHidden)) {}

void WindowCloseInterceptor::install(QWidget* window) {
    if (window_) window_->removeEventFilter(this);
    window_ = window;
    window->installEventFilter(this);
}

bool WindowCloseInterceptor::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_ || event->type() != QEvent::Close || !shouldHideOnClose_ || !shouldHideOnClose_())
        return QObject::eventFilter(watched, event);
    event->ignore();
    window_->hide();
    if (onHidden_) onHidden_();
    return true;
}

}  // namespace quillary::ui
