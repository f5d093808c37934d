#include "Quillary/Updates/FloatingWindowUpdatePresenter.hpp"

#include "QuillaryUI/Components/ShadowPad.hpp"
#include "QuillaryUI/Updates/UpdateAvailableSheet.hpp"

namespace quillary::app {
namespace {

const ui::ShadowPad::Shadow sheetShadow{QColor::fromRgbF(0.08f, 0.16f, 0.27f, 0.40f), 40, {0, 12}};

}  // namespace

FloatingWindowUpdatePresenter::~FloatingWindowUpdatePresenter() = default;

void FloatingWindowUpdatePresenter::presentAvailable(const std::string& version,
                                                     const std::vector<std::string>& highlights,
                                                     std::function<void()> onInstall,
                                                     std::function<void()> onRemindLater,
                                                     std::function<void()> onSkip) {
    dismiss();
    auto* sheet = new ui::UpdateAvailableSheet(version, highlights, closingFirst(std::move(onInstall)),
                                               closingFirst(std::move(onRemindLater)), closingFirst(std::move(onSkip)));
    auto* pad = new ui::ShadowPad(sheet, cardMargin, ui::UpdateAvailableSheet::cornerRadius, sheetShadow);
    window_ = std::make_unique<FloatingUpdateWindow::Window>(pad);
    window_->centreOnScreen();
    window_->makeKeyAndOrderFront();
}

// The window goes on the next turn: the button that was pressed lives in it.
std::function<void()> FloatingWindowUpdatePresenter::closingFirst(std::function<void()> action) {
    return [self = QPointer(this), action = std::move(action)] {
        if (self && self->window_) {
            self->window_->hide();
            self->window_.release()->deleteLater();
        }
        if (action) action();
    };
}

void FloatingWindowUpdatePresenter::dismiss() {
    if (!window_) return;
    window_->hide();
    window_.release()->deleteLater();
}

void FloatingWindowUpdatePresenter::bringToFront() {
    if (window_) window_->makeKeyAndOrderFront();
}

}  // namespace quillary::app
