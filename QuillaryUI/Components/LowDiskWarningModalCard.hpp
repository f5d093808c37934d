#pragma once

#include <functional>

#include <QWidget>

#include "QuillaryUI/Components/LowDiskWarningController.hpp"
#include "QuillaryUI/Navigation/ErrorBannerAction.hpp"

namespace quillary::ui {

// The blocking card of the second stage, 460 points wide; the modal overlay
// around it gives it its clip, shadow and dimming.
class LowDiskWarningModalCard : public QWidget {
    Q_OBJECT
public:
    LowDiskWarningModalCard(LowDiskWarningController& controller, std::function<void()> onOpenSettings,
                            std::function<void(ErrorBannerAction)> onMacAction, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};

}  // namespace quillary::ui
