#include "QuillaryUI/Components/WindowAccessor.hpp"

#include <QTimer>

namespace quillary::ui {

WindowAccessor::WindowAccessor(std::function<void(QWidget*)> onResolve, QWidget* parent)
    : QWidget(parent), onResolve_(std::move(onResolve)) {
    setFixedSize(0, 0);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void WindowAccessor::showEvent(QShowEvent*) {
    if (scheduled_) return;
    scheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        if (parentWidget() && onResolve_) onResolve_(window());
    });
}

}  // namespace quillary::ui
