#pragma once

#include <memory>

#include <QObject>
#include <QPointer>

#include "Quillary/Updates/FloatingUpdateWindow.hpp"
#include "QuillaryUI/Updates/UpdatePolicy.hpp"

namespace quillary::app {

// Shows the update popup in a floating window of its own: one at a time, a
// new popup replacing the one shown. A button closes the popup before its
// action runs. Main thread.
class FloatingWindowUpdatePresenter : public QObject, public ui::UpdatePopupPresenting {
    Q_OBJECT
public:
    // The empty space around the card, which carries its shadow.
    static constexpr int cardMargin = 28;

    FloatingWindowUpdatePresenter() = default;
    ~FloatingWindowUpdatePresenter() override;

    void presentAvailable(const std::string& version, const std::vector<std::string>& highlights,
                          std::function<void()> onInstall, std::function<void()> onRemindLater,
                          std::function<void()> onSkip) override;
    void dismiss() override;
    void bringToFront() override;

    // The popup shown now, or none.
    FloatingUpdateWindow::Window* window() const { return window_.get(); }

private:
    std::function<void()> closingFirst(std::function<void()> action);

    std::unique_ptr<FloatingUpdateWindow::Window> window_;
};

}  // namespace quillary::app
